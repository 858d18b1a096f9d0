#pragma once
// The Options dialog: server, port, service (mountpoint), database, password and the two
// service values, edited on the caller's record.
#include <wx/dialog.h>

#include "client/ConnectionSettings.h"
#include "gui/DialogLayout.h"

class wxSizer;

// The dialog's controls in a two-column grid; with setSizer the parent takes it, with fit as
// well the parent is sized to it and keeps that as its minimum.
wxSizer* CreateDialogOptionsLayout(wxWindow* parent, bool fit, bool setSizer);

class CDialogOptions : public wxDialog {
public:
  CDialogOptions(wxWindow* parent, CConnectionSettings* settings, wxWindowID id, const wxString& caption,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  bool TransferDataToWindow() override;
  // Refuses a port outside 1-65534 with a message and keeps the dialog open.
  bool TransferDataFromWindow() override;

private:
  CConnectionSettings* settings;
  ShownValues shown;

  wxDECLARE_EVENT_TABLE();
};

// The text of the box that refuses a port.
inline constexpr const char* TEXT_PORT_RANGE = "The port must be a number from 1 to 65534.";
