#pragma once
// The dialog of Icecast's administrator name and passwords.
#include <wx/dialog.h>

#include "admin/IcecastConfig.h"
#include "gui/DialogLayout.h"

class CDlgIcecast : public wxDialog {
public:
  CDlgIcecast(wxWindow* parent, CIcecastSettings* settings, const wxString& title);

  bool TransferDataToWindow() override;
  // Copies the four fields into the record; refuses (the dialog stays open) an empty one.
  bool TransferDataFromWindow() override;

private:
  void OnHelp(wxCommandEvent& event);

  CIcecastSettings* settings;
  ShownValues shown;
  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateDlgIcecastLayout(wxWindow* parent, bool fit, bool setSizer);
