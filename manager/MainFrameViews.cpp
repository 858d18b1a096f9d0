// The file list, its two views, sort modes, wildcard, selection and the deferred refresh.
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "core/mp3DataBase.h"
#include "gui/TextConvert.h"
#include "manager/FileRows.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/StatusLine.h"

Cmp3Tag* MainFrame::GetRowTag(long row) const {
  // Any row outside 0..count-1, including the -1 used for no row, yields null, so callers need no
  // own bounds check.
  return row >= 0 && row < GetRowCount() ? rows[static_cast<size_t>(row)] : nullptr;
}

wxString MainFrame::GetRowLabel(long row) const {
  const Cmp3Tag* tag = GetRowTag(row);
  return tag ? ToWx(tag->name) : wxString();
}

int MainFrame::GetRowImage(long row) const {
  const Cmp3Tag* tag = GetRowTag(row);
  if (!tag) return -1;
  // Image 0 marks a tagged file, 1 an untagged one, and -1 means no row.
  return tag->IsTagged() ? 0 : 1;
}

void MainFrame::ClearListRows() {
  FileListCtrl* list = List();
  // Cleared while it still has its rows: only then does the list forget its selection (emptied
  // by a row count of 0 first, it kept a range of more than half the rows as "all selected but
  // these", and handed it to every row of the next fill).
  if (list) list->ClearAll();
  // playingRow is not reset here; RefillList resets it itself.
  rows.clear();
  selectedRows.Clear();
  lastSelectedRow = -1;
}

void MainFrame::RefillList() {
  if (!database) return;
  lastSelectedRow = -1;
  playingRow = -1;
  FileListCtrl* list = List();
  ClearListRows();
  // ClearAll also removed the columns, so the single wide column is added again on every fill.
  list->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 2000);
  // Each view keeps its own sort mode, and the rows are built with the mode of the view now shown.
  const ESortMode sort = filterView ? filterViewSort : fileViewSort;
  FileRows built = BuildRows(*database, filterView, sort, FromWx(WildcardText()->GetValue()));
  rows = std::move(built.rows);
  shownCount = built.shownCount;
  shownMegabytes = built.shownMegabytes;
  untaggedCount = built.untaggedCount;
  list->SetItemCount(GetRowCount());
  list->Refresh();
  UpdateStatusLine();
  // A refill started outside the update pass still gets its controls updated on the next pass;
  // inside OnListUpdateUI the level is set to none at the end anyway.
  refreshLevel = REFRESH_CONTROLS;
}

void MainFrame::UpdateStatusLine() {
  if (!database) return;
  const long total = database->files->GetCount();
  SetStatusText(ToWx(FormatStatusLine(shownCount, shownMegabytes, filterView, total,
                                      untaggedCount)),
                0);
}

void MainFrame::FillViewControls() {
  // The file view restores only its own wildcard text. The filter view loads the radio box, the
  // name and the preset from the current filter, and without a database it shows empty defaults.
  if (!filterView) {
    WildcardText()->SetValue(ToWx(fileViewWildcard));
  } else if (database) {
    CategorySetRadio()->SetSelection(categorySet);
    WildcardText()->SetValue(ToWx(database->currentFilter->name));
    PresetCombo()->SetValue(ToWx(database->currentFilter->presetName));
  } else {
    CategorySetRadio()->SetSelection(0);
    WildcardText()->SetValue(wxString());
    PresetCombo()->SetValue(wxString());
  }
}

void MainFrame::UpdateViewControls() {
  wxMenuBar* bar = GetMenuBar();
  wxToolBar* tools = GetToolBar();
  bar->Check(ID_MENU_FILE_VIEW, !filterView);
  tools->ToggleTool(ID_MENU_FILE_VIEW, !filterView);
  bar->Check(ID_MENU_FILTER_VIEW, filterView);
  tools->ToggleTool(ID_MENU_FILTER_VIEW, filterView);

  const ESortMode sort = filterView ? filterViewSort : fileViewSort;
  bar->Check(ID_MENU_SORT_FILES, sort == SORT_FILES);
  bar->Check(ID_MENU_SORT_ALPHABETIC, sort == SORT_ALPHABETIC);
  bar->Check(ID_MENU_SORT_STATUS, sort == SORT_STATUS);

  // The preset controls and the category-set radio box work only in the filter view.
  for (int id : {ID_STORE_PRESET, ID_DELETE_PRESET, ID_PRESET_COMBO, ID_PRESET_LABEL,
                 ID_CATEGORY_SET_RADIO})
    FindWindow(id)->Enable(filterView);

  // The rows are kept sorted by us (the GTK list sorts nothing); only the selection mode changes.
  FileListCtrl* list = List();
  // The filter view uses single selection and the file view multiple selection. When the style has
  // to change, the rows are cleared first, and the refill follows on the next pass through
  // REFRESH_LIST.
  if (list->HasFlag(wxLC_SINGLE_SEL) != filterView) {
    ClearListRows();
    list->SetSingleStyle(wxLC_SINGLE_SEL, filterView);
  }
  refreshLevel = REFRESH_LIST;
}

void MainFrame::ShowFileView() {
  filterView = false;
  FillViewControls();
  UpdateViewControls();
}

void MainFrame::ShowFilterView() {
  filterView = true;
  FillViewControls();
  UpdateViewControls();
}

void MainFrame::OnFileView(wxCommandEvent& /*event*/) { ShowFileView(); }
void MainFrame::OnFilterView(wxCommandEvent& /*event*/) { ShowFilterView(); }

void MainFrame::SetSortMode(ESortMode mode) {
  (filterView ? filterViewSort : fileViewSort) = mode;
  UpdateViewControls();
}

void MainFrame::OnSortByFiles(wxCommandEvent& /*event*/) { SetSortMode(SORT_FILES); }
void MainFrame::OnSortAlphabetically(wxCommandEvent& /*event*/) { SetSortMode(SORT_ALPHABETIC); }
void MainFrame::OnSortByStatus(wxCommandEvent& /*event*/) { SetSortMode(SORT_STATUS); }

void MainFrame::OnWildcardText(wxCommandEvent& event) {
  if (!player) return;  // still being built
  const std::string text = FromWx(event.GetString());
  if (!filterView) {
    fileViewWildcard = text;
    refreshLevel = REFRESH_LIST;
  } else if (database && text != database->currentFilter->name) {
    database->currentFilter->name = text;
    refreshLevel = REFRESH_LIST;
  }
}

void MainFrame::OnListItemSelected(wxListEvent& event) {
  const long row = event.GetIndex();
  // Selected rows are tracked only in the file view; the filter view keeps just lastSelectedRow.
  if (!filterView) {
    selectedRows.Insert(row);
    SyncSelectedRows();
  }
  lastSelectedRow = static_cast<int>(row);
  refreshLevel = REFRESH_CONTROLS;
}

bool MainFrame::SyncSelectedRows() {
  // The virtual list reports a range chosen or cleared with the mouse without an event per row;
  // then the list's own selection is taken over.
  FileListCtrl* list = List();
  // Equal counts are taken to mean equal sets, so only a changed count rebuilds selectedRows from
  // the list.
  if (list->GetSelectedItemCount() == selectedRows.GetCount()) return false;
  selectedRows.Clear();
  for (long r = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
       r = list->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selectedRows.Insert(r);
  return true;
}

void MainFrame::OnListItemDeselected(wxListEvent& event) {
  if (filterView) return;
  selectedRows.Remove(event.GetIndex());
  refreshLevel = REFRESH_CONTROLS;
}

void MainFrame::OnSelectAll(wxCommandEvent& /*event*/) {
  FileListCtrl* list = List();
  // Freeze and Thaw hold back redrawing until every row has been marked selected.
  list->Freeze();
  const long count = list->GetItemCount();
  for (long row = 0; row < count; ++row)
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->Thaw();
  list->SetFocus();
}

void MainFrame::OnListUpdateUI(wxUpdateUIEvent& /*event*/) {
  // The sync is skipped while a refill is pending, because the rows are about to be replaced.
  if (!filterView && refreshLevel != REFRESH_LIST && SyncSelectedRows())
    refreshLevel = REFRESH_CONTROLS;
  if (refreshLevel == REFRESH_NONE) return;
  if (refreshLevel == REFRESH_LIST) RefillList();
  UpdateRatingChoice();
  ShowCategoryStates();
  UpdateStatusLine();
  UpdatePlayerControls();
  UpdateMenuState();

  wxString path;
  if (database) {
    const Cmp3Tag* tag = nullptr;
    // With exactly one selected row its path is shown; otherwise the last selected row's path is
    // used. With neither, the label is cleared.
    if (selectedRows.GetCount() == 1)
      tag = GetRowTag(*selectedRows.GetAt(0));
    else if (lastSelectedRow >= 0)
      tag = GetRowTag(lastSelectedRow);
    if (tag && tag->file) path = ToWx(tag->file->GetFullPath());
  }
  FindWindow(ID_PATH_LABEL)->SetLabel(path);
  // Clearing the level ends the pass, so the next UI update does nothing until a handler raises it
  // again.
  refreshLevel = REFRESH_NONE;
}
