/*
 * Base dialog keeping file paths beside the list control ID_FILES_LIST: row r of the list is
 * always paths[r]. Derived dialogs add rows with AppendRow and hear of removed ones through
 * RowRemoved. Play goes through the main window for the last selected row; rename, group rename
 * and delete first re-read the selection from the list, act on the files, then drop the affected
 * rows from both the list and paths together.
 */
#include "manager/FileListDialog.h"

#include <unistd.h>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include "manager/EditedName.h"
#include "manager/FileOperations.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/CGroupRename.h"
#include "manager/CRename.h"
#include "gui/DialogLayout.h"
#include "gui/TextConvert.h"

wxBEGIN_EVENT_TABLE(FileListDialog, wxDialog)
  EVT_BUTTON(ID_FILES_PLAY, FileListDialog::OnPlay)
  EVT_LIST_ITEM_ACTIVATED(ID_FILES_LIST, FileListDialog::OnRowActivated)
  EVT_BUTTON(ID_FILES_STOP, FileListDialog::OnStop)
  EVT_BUTTON(ID_FILES_RENAME, FileListDialog::OnRename)
  EVT_BUTTON(ID_FILES_GROUP_RENAME, FileListDialog::OnGroupRename)
  EVT_BUTTON(ID_FILES_DELETE, FileListDialog::OnDelete)
  EVT_BUTTON(ID_FILES_DONE, FileListDialog::OnDone)
  EVT_LIST_ITEM_SELECTED(ID_FILES_LIST, FileListDialog::OnRowSelected)
  EVT_LIST_ITEM_DESELECTED(ID_FILES_LIST, FileListDialog::OnRowDeselected)
wxEND_EVENT_TABLE()

namespace {
void ErrorBox(wxWindow* parent, const wxString& text) {
  // Errors are shown with the information icon, not an error icon.
  wxMessageBox(text, "Error", wxOK | wxICON_INFORMATION, parent);
}
}  // namespace

FileListDialog::FileListDialog(MainFrame* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style), frame(parent) {}

wxListCtrl* FileListDialog::List() const {
  // The list must already exist as a child with ID_FILES_LIST, as CreateFileListLayout makes it,
  // before any row method runs.
  return static_cast<wxListCtrl*>(FindWindow(ID_FILES_LIST));
}

void FileListDialog::AppendRow(const std::string& path) {
  wxListCtrl* list = List();
  // Appending at the end keeps list row numbers and paths indexes in step.
  list->InsertItem(list->GetItemCount(), ToWx(path));
  paths.push_back(path);
}

void FileListDialog::ReadSelection() {
  wxListCtrl* list = List();
  selection.Clear();
  for (long r = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
       r = list->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selection.Insert(r);
}

void FileListDialog::OnRowSelected(wxListEvent& event) {
  selection.Insert(event.GetIndex());
  // Selection is also tracked here between actions, but each action re-reads it anyway.
  lastRow = static_cast<int>(event.GetIndex());
}

void FileListDialog::OnRowDeselected(wxListEvent& event) {
  // While RemoveRows deletes items, deselections are ignored; the selection is re-read afterwards.
  if (!deleting) selection.Remove(event.GetIndex());
}

void FileListDialog::OnPlay(wxCommandEvent& /*event*/) {
  // lastRow is -1 after rows are removed, so Play does nothing until a row is selected again.
  if (lastRow < 0 || lastRow >= static_cast<int>(paths.size())) return;
  frame->PlayFile(paths[static_cast<size_t>(lastRow)], true);
}

void FileListDialog::OnRowActivated(wxListEvent& event) {
  lastRow = static_cast<int>(event.GetIndex());
  // OnPlay ignores its event, so an empty command event suffices.
  wxCommandEvent none;
  OnPlay(none);
}

void FileListDialog::OnStop(wxCommandEvent& event) { frame->OnStop(event); }

void FileListDialog::OnDone(wxCommandEvent& /*event*/) { Finish(1); }

void FileListDialog::Finish(int code) {
  // The code is kept even when the dialog is not modal and EndModal is not called.
  SetReturnCode(code);
  if (IsModal()) EndModal(code);
}

bool FileListDialog::RenameFile(const std::string& oldPath, const std::string& newName) {
  std::string newPath;
  switch (RenameInFolder(oldPath, newName, newPath)) {
    case RenameResult::Renamed:
      return true;
    case RenameResult::BadName:
      ErrorBox(this, "The name '" + ToWx(newName) +
                         "' can not be given to a file.\n\nA name can not contain '/' and can "
                         "not be '.' or '..'.");
      return false;
    case RenameResult::Exists:
      ErrorBox(this, "Could not rename the file '" + ToWx(oldPath) + "'.\n\nA file named '" +
                         ToWx(newName) + "' exists already.");
      return false;
    case RenameResult::Failed:
      // Failed falls out of the switch to the permissions message below.
      break;
  }
  ErrorBox(this, "Could not rename the file '" + ToWx(oldPath) + "'.\n\nCheck your permissions.");
  return false;
}

void FileListDialog::RemoveRows(const std::vector<long>& rows) {
  deleting = true;
  wxListCtrl* list = List();
  // Rows are removed from the highest down so earlier removals do not shift later numbers: for
  // rows {2, 5}, removing 2 first would turn old row 5 into 4.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    list->DeleteItem(*row);
    paths.erase(paths.begin() + *row);
    RowRemoved(*row);
  }
  deleting = false;
  // Row numbers have shifted, so the last row is forgotten and the selection is read again from
  // the list.
  lastRow = -1;
  ReadSelection();
}

void FileListDialog::OnRename(wxCommandEvent& /*event*/) {
  ReadSelection();
  if (selection.GetCount() >= 2) {
    wxMessageBox("You can only rename a single selected file, or use Group Rename.\n\n",
                 wxEmptyString, wxOK | wxICON_INFORMATION, this);
    return;
  }
  // With nothing selected, Rename quietly does nothing.
  if (selection.GetCount() == 0) return;
  const long row = *selection.GetAt(0);
  const std::string oldPath = paths[static_cast<size_t>(row)];
  const std::string oldName = FileNameOf(oldPath);
  CRename dialog(this, wxID_ANY, "Rename", ToWx(oldName), wxDefaultPosition, wxSize(640, 100));
  // Cancelling or leaving the name empty changes nothing.
  if (dialog.ShowModal() != wxID_OK || dialog.name.empty()) return;
  const std::string newName = EditedName(oldName, dialog.name);
  if (newName == oldName) return;  // nothing to change
  // A renamed file leaves the list instead of showing its new name.
  if (RenameFile(oldPath, newName)) RemoveRows({row});
}

void FileListDialog::OnGroupRename(wxCommandEvent& /*event*/) {
  ReadSelection();
  if (selection.GetCount() == 0) return;
  const bool lastSelected = lastRow >= 0 && selection.Find(lastRow) >= 0;
  // The example name is the last clicked row if it is still selected, otherwise the first selected
  // row.
  const long shown = lastSelected ? lastRow : *selection.GetAt(0);
  const wxString example = ToWx(FileNameOf(paths[static_cast<size_t>(shown)]));
  CGroupRename dialog(this, wxID_ANY, "Rename Group of Files", example, example);
  if (dialog.ShowModal() != wxID_OK || dialog.replacement.empty()) return;

  std::vector<long> renamed;
  for (int i = 0; i < selection.GetCount(); ++i) {
    const long row = *selection.GetAt(i);
    const std::string& oldPath = paths[static_cast<size_t>(row)];
    const std::string oldName = FileNameOf(oldPath);
    const std::string newName = GroupRenamedName(oldName, dialog.pattern, dialog.replacement);
    if (newName == oldName) continue;  // the pattern is not in this name: it stays as it is
    // The first failure stops the loop; files renamed before it still leave the list, and later
    // ones stay untouched.
    if (!RenameFile(oldPath, newName)) break;
    renamed.push_back(row);
  }
  RemoveRows(renamed);
  // Item -1 addresses every row, so all are deselected after a group rename.
  List()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  selection.Clear();
}

void FileListDialog::OnDelete(wxCommandEvent& /*event*/) {
  ReadSelection();
  if (selection.GetCount() == 0) return;
  if (wxMessageBox("This will delete the selected FILE(s)!\n\nDo you really want to do this?",
                   "WARNING", wxYES_NO | wxICON_QUESTION, this) != wxYES)
    return;
  std::vector<long> deleted;
  for (int i = 0; i < selection.GetCount(); ++i) {
    const long row = *selection.GetAt(i);
    const std::string& path = paths[static_cast<size_t>(row)];
    // A failed delete stops the loop; rows deleted before it are still removed from the list.
    if (::unlink(path.c_str()) != 0) {
      ErrorBox(this, "Could not delete the file '" + ToWx(path) + "'.\n\nCheck your permissions.");
      break;
    }
    deleted.push_back(row);
  }
  RemoveRows(deleted);
}

wxSizer* CreateFileListLayout(wxWindow* parent, bool callFit, bool setSizer,
                              const std::vector<FileListButton>& buttons) {
  // Two columns, the first column and first row growable, so extra space goes to the list.
  auto* top = new wxFlexGridSizer(2, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(0);
  top->Add(new wxListCtrl(parent, ID_FILES_LIST, wxDefaultPosition, wxSize(160, 120),
                          wxLC_REPORT | wxLC_NO_HEADER | wxSUNKEN_BORDER),
           0, wxGROW | wxALL, 5);
  auto* column = new wxFlexGridSizer(1, 0, 0);
  column->AddGrowableCol(0);
  top->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  for (const FileListButton& b : buttons) {
    auto* button = new wxButton(parent, b.id, b.label);
    if (b.tooltip) button->SetToolTip(b.tooltip);
    // Done is the default button, taking Return in the dialog.
    if (b.id == ID_FILES_DONE) button->SetDefault();
    column->Add(button, 0, wxGROW | wxALL, 5);
  }
  return HandSizerToParent(parent, top, callFit, setSizer);
}
