#pragma once
// The "Rename Files" dialog: every file below the folders the user adds, to play, rename or
// delete. It works on the disk only; the database learns the new names at the next Re-Sync.
#include "manager/FileListDialog.h"

class CFileRename : public FileListDialog {
public:
  CFileRename(MainFrame* parent, wxWindowID id, const wxString& title,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  // Appends a row for every file below path; a folder that cannot be opened is reported.
  void ListDirectory(const std::string& path);

  std::string lastDirectory;  // where the next folder choice starts
  int rowCount = 0;           // rows appended so far

private:
  void OnAddDirectory(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateFileRenameLayout(wxWindow* parent, bool callFit, bool setSizer);
