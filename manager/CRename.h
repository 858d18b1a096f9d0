#pragma once
// The small dialog that asks for one name. OK copies the field into name; Cancel and the close
// box leave name as it was. The text is not checked: the caller decides what an empty name means.
#include <wx/dialog.h>
#include <wx/sizer.h>

class CRename : public wxDialog {
public:
  CRename(wxWindow* parent, wxWindowID id, const wxString& title, const wxString& name,
          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
          long style = wxDEFAULT_DIALOG_STYLE);

  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

  wxString name;
};

// Sets the sizer without fitting: the dialog keeps the size its creator gave.
wxSizer* CreateRenameLayout(wxWindow* parent, bool callFit, bool setSizer);
