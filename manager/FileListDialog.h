#pragma once
// What the duplicates dialog and the rename files dialog share: a list of file paths, their
// previews through the main window, and renaming and deleting the selected files.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "core/SortedArray.h"

class MainFrame;

class FileListDialog : public wxDialog {
public:
  FileListDialog(MainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style);

  // The file of each row as bytes; a name that is not UTF-8 shows differently in the list.
  const std::vector<std::string>& Paths() const { return paths; }

  SortedArray<long> selection{256};  // re-read from the list before every action
  bool deleting = false;             // rows are being removed: deselections do not count
  int lastRow = -1;                  // the row selected last

protected:
  void AppendRow(const std::string& path);
  wxListCtrl* List() const;
  // A row left the list (its file was renamed or deleted); the row's number is given.
  virtual void RowRemoved(long /*row*/) {}
  // Ends the dialog with code.
  void Finish(int code);

  MainFrame* frame;

private:
  void OnPlay(wxCommandEvent& event);
  void OnRowActivated(wxListEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnGroupRename(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnDone(wxCommandEvent& event);
  void OnRowSelected(wxListEvent& event);
  void OnRowDeselected(wxListEvent& event);

  // GTK sends no deselection when a row is deleted: the list itself says what is selected.
  void ReadSelection();
  // Renames one file, telling the user why when it cannot be done; false then.
  bool RenameFile(const std::string& oldPath, const std::string& newName);
  // Removes these rows (ascending) from the list and everything kept beside it.
  void RemoveRows(const std::vector<long>& rows);

  std::vector<std::string> paths;

  wxDECLARE_EVENT_TABLE();
};

struct FileListButton {
  int id;
  const char* label;
  const char* tooltip;  // null for none
};
// The list on the left, a column of buttons on the right; the dialog keeps its own size.
wxSizer* CreateFileListLayout(wxWindow* parent, bool callFit, bool setSizer,
                              const std::vector<FileListButton>& buttons);
