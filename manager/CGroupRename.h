#pragma once
// The dialog that asks for the pattern and the replacement of a group rename. It touches no file
// and does not check what was entered.
#include <wx/dialog.h>
#include <wx/sizer.h>

class CGroupRename : public wxDialog {
public:
  CGroupRename(wxWindow* parent, wxWindowID id, const wxString& title, const wxString& pattern,
               const wxString& replacement, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

  wxString pattern;
  wxString replacement;
};

wxSizer* CreateGroupRenameLayout(wxWindow* parent, bool callFit, bool setSizer);
