#pragma once
// The dialog of zubStation's settings.
#include <wx/dialog.h>

#include "admin/ServerSettings.h"
#include "gui/DialogLayout.h"

class CDlgzubStation : public wxDialog {
public:
  CDlgzubStation(wxWindow* parent, CServerSettings* settings, const wxString& title);

  bool TransferDataToWindow() override;
  // Copies the fields into the record; refuses (the dialog stays open) an empty field or a port
  // outside 1-65534.
  bool TransferDataFromWindow() override;

private:
  void OnHelp(wxCommandEvent& event);

  CServerSettings* settings;
  ShownValues shown;
  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateDlgzubStationLayout(wxWindow* parent, bool fit, bool setSizer);
