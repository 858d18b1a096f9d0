#include "manager/FileListCtrl.h"

FileListCtrl::FileListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL) {}

wxString FileListCtrl::OnGetItemText(long item, long /*column*/) const {
  return rowSource ? rowSource->GetRowLabel(item) : wxString();
}

int FileListCtrl::OnGetItemImage(long item) const {
  return rowSource ? rowSource->GetRowImage(item) : -1;
}
