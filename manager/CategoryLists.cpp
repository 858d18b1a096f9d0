/*
 * Creates and resets the two-column report lists that both category dialogs use.
 */
#include "manager/CategoryLists.h"

wxListCtrl* NewCategoryList(wxWindow* parent, wxWindowID id) {
  return new wxListCtrl(parent, id, wxDefaultPosition, wxSize(160, 120),
                        wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
}

void ResetCategoryList(wxListCtrl* list, bool withFiles) {
  // -1 means no width to restore; widths are read only when the list had rows, and then at most
  // two columns.
  int widths[2] = {-1, -1};
  if (list->GetItemCount() > 0)
    for (int c = 0; c < list->GetColumnCount() && c < 2; ++c) widths[c] = list->GetColumnWidth(c);
  list->ClearAll();
  list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT);
  if (withFiles) list->InsertColumn(1, "Files", wxLIST_FORMAT_LEFT);
  // Only columns with a saved width get it back; a new Files column keeps its default.
  for (int c = 0; c < list->GetColumnCount(); ++c)
    if (widths[c] >= 0) list->SetColumnWidth(c, widths[c]);
}
