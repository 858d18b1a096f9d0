/*
 * Builds and runs the Options dialog over a CConnectionSettings record owned by the caller. The
 * layout function places labelled text fields and two spin controls in a DialogGrid with the
 * dialog's buttons. The wxWidgets transfer methods then copy the record into the controls when the
 * dialog is shown, and back when it is accepted, through the ShownValues member. Controls are
 * looked up again by their ids each time. The record changes only when the port text is a usable
 * port, and then in full.
 */
#include "client/DialogOptions.h"

#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "client/ClientIds.h"
#include "gui/TextConvert.h"

wxBEGIN_EVENT_TABLE(CDialogOptions, wxDialog)
wxEND_EVENT_TABLE()

wxSizer* CreateDialogOptionsLayout(wxWindow* parent, bool fit, bool setSizer) {
  DialogGrid grid(parent);
  // Each control gets its id here and the transfer methods find it by that id, so the ids must
  // stay in step.
  grid.AddText("Server", ID_OPTIONS_SERVER, 80,
               "The machine where zubStation is. This can be a machine name, a URL or an IP address");
  grid.AddText("Port", ID_OPTIONS_PORT, 80, "The port on which zubStation listens");
  grid.AddText("Mountpoint", ID_OPTIONS_MOUNTPOINT, 80, "The mountpoint on which zubStation operates using Icecast");
  grid.AddText("Database", ID_OPTIONS_DATABASE, 80,
               "The name of the database to use. The database must be located in the database path of zubStation");
  grid.AddText("Password", ID_OPTIONS_PASSWORD, 80, "The password of zubStation", wxTE_PASSWORD);
  // The spin range is 1 to 100; the initial 5 is replaced by the stored value when the dialog is
  // shown.
  grid.AddSpin("Autofill", ID_OPTIONS_AUTO_FILL, 1, 100, 5,
               "The minimum number of files added to the playlist , if autofill is active");
  grid.AddSpin("Timer", ID_OPTIONS_TIMER, 1, 9999, 45,
               "The number of minutes for the timer (if the timer is activated)");
  grid.AddButtons();
  return grid.Finish(fit, setSizer);
}

CDialogOptions::CDialogOptions(wxWindow* parent, CConnectionSettings* settings, wxWindowID id,
                               const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style, "dialog"), settings(settings) {
  CreateDialogOptionsLayout(this, true, true);
}

namespace {
// The casts rely on the id naming a control of that type.
wxTextCtrl* Text(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
wxSpinCtrl* Spin(wxWindow* dialog, int id) { return static_cast<wxSpinCtrl*>(dialog->FindWindow(id)); }
}  // namespace

bool CDialogOptions::TransferDataToWindow() {
  shown.Show(Text(this, ID_OPTIONS_SERVER), settings->Server);
  // The port is shown as plain digits and read back through ParsePortText rather than through
  // shown.
  shown.Show(Text(this, ID_OPTIONS_PORT), std::to_string(settings->Port));
  shown.Show(Text(this, ID_OPTIONS_MOUNTPOINT), settings->Mountpoint);
  shown.Show(Text(this, ID_OPTIONS_DATABASE), settings->Database);
  shown.Show(Text(this, ID_OPTIONS_PASSWORD), settings->Password);
  shown.Show(Spin(this, ID_OPTIONS_AUTO_FILL), settings->AutoFillThreshold);
  shown.Show(Spin(this, ID_OPTIONS_TIMER), settings->Timer);
  return true;
}

bool CDialogOptions::TransferDataFromWindow() {
  // Port + 1 is the push port, so both must be real ports.
  const long port = ParsePortText(FromWx(Text(this, ID_OPTIONS_PORT)->GetValue()));
  if (!IsUsablePort(port)) {
    wxMessageBox(TEXT_PORT_RANGE, "Error", wxOK | wxICON_INFORMATION, this);
    Text(this, ID_OPTIONS_PORT)->SetFocus();
    // Returning false keeps the dialog open. Nothing has been taken yet, so the record is
    // untouched.
    return false;
  }
  // Taking starts only after the port check, so a refused port leaves every field of the record as
  // it was.
  shown.Take(Text(this, ID_OPTIONS_SERVER), settings->Server);
  settings->Port = static_cast<int32_t>(port);
  shown.Take(Text(this, ID_OPTIONS_MOUNTPOINT), settings->Mountpoint);
  shown.Take(Text(this, ID_OPTIONS_DATABASE), settings->Database);
  shown.Take(Text(this, ID_OPTIONS_PASSWORD), settings->Password);
  shown.Take(Spin(this, ID_OPTIONS_AUTO_FILL), settings->AutoFillThreshold);
  shown.Take(Spin(this, ID_OPTIONS_TIMER), settings->Timer);
  return true;
}
