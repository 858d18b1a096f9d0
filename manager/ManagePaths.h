#pragma once
// The dialog that edits the search directories of the main window's database. OK replaces them
// with the edited list; Cancel, Escape and the close box leave them as they were.
#include <string>

#include <wx/dialog.h>
#include <wx/sizer.h>

#include "core/SortedPtrArray.h"

class MainFrame;
class wxListBox;

class ManagePaths : public wxDialog {
public:
  ManagePaths(MainFrame* parent, wxWindowID id, const wxString& caption,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  SortedPtrArray<std::string> pathList{1024};
  std::string lastDirectory;

private:
  void OnAdd(wxCommandEvent& event);
  void OnRemove(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void EnableButtons();
  wxListBox* List() const;

  MainFrame* frame;

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateManagePathsLayout(wxWindow* parent, bool callFit, bool setSizer);
