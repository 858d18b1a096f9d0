/*
 * Dialog for the server's settings: an introduction on where the databases must live, then a grid
 * with admin password, client password, database path and port. The strings pass through
 * ShownValues to and from the CServerSettings record the caller owns. The port is shown as decimal
 * text and read back through ParsePortText. On OK, an empty field or an unusable port keeps the
 * dialog open.
 */
#include "admin/CDlgzubStation.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "admin/AdminHelp.h"
#include "admin/AdminIds.h"
#include "admin/AdminMessages.h"
#include "gui/TextConvert.h"

wxBEGIN_EVENT_TABLE(CDlgzubStation, wxDialog)
  EVT_BUTTON(ID_HELP_BUTTON, CDlgzubStation::OnHelp)
wxEND_EVENT_TABLE()

namespace {

// The untranslated key: wxGetTranslation looks it up when the label is built, so any change here
// must match the translation catalogues.
const char* const INTRO =
    "zubStation can handle multiple databases, but all databases must be located within the same path.\n"
    "It is also strongly recommended that ALL the databases are placed at the toplevel directory of your mp3 "
    "files hierarchy and that there is only ONE\n"
    "toplevel directory with any number of sublevel directories for your mp3 files.\n\n"
    "Example:\n"
    "On your harddrive /data you have a directory named 'mp3'.\n"
    "In this directory are located ALL your mp3 files in any number of (nested) subdirectories.\n"
    "Your Database Path should then be '/data/mp3'.";

wxTextCtrl* Field(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }

}  // namespace

wxSizer* CreateDlgzubStationLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, ID_TEXT, wxGetTranslation(INTRO)), 0, wxALL, 5);
  DialogGrid grid(parent);
  grid.AddText(_("Admin Password"), ID_ADMIN_PASSWORD, -1, _("The password of the administrator"), wxTE_PASSWORD);
  grid.AddText(_("Client Password"), ID_CLIENT_PASSWORD, -1, _("The password of clients connecting to zubStation"),
               wxTE_PASSWORD);
  grid.AddText(_("Database Path"), ID_DATABASE_PATH, -1, _("The path to the databases"));
  grid.AddText(_("Port"), ID_PORT, -1, wxString());
  grid.AddButtons(ID_HELP_BUTTON);
  // The grid is neither fitted nor set on the dialog; it nests inside top, which HandSizerToParent
  // then fits and sets as one.
  top->Add(grid.Finish(false, false), 1, wxEXPAND | wxALL, 5);
  return HandSizerToParent(parent, top, fit, setSizer);
}

CDlgzubStation::CDlgzubStation(wxWindow* parent, CServerSettings* settings, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      settings(settings) {
  CreateDlgzubStationLayout(this, true, true);
}

bool CDlgzubStation::TransferDataToWindow() {
  shown.Show(Field(this, ID_ADMIN_PASSWORD), settings->AdminPassword);
  shown.Show(Field(this, ID_CLIENT_PASSWORD), settings->UserPassword);
  shown.Show(Field(this, ID_DATABASE_PATH), settings->DatabasePath);
  shown.Show(Field(this, ID_PORT), std::to_string(settings->Port));
  return true;
}

bool CDlgzubStation::TransferDataFromWindow() {
  shown.Take(Field(this, ID_ADMIN_PASSWORD), settings->AdminPassword);
  shown.Take(Field(this, ID_CLIENT_PASSWORD), settings->UserPassword);
  shown.Take(Field(this, ID_DATABASE_PATH), settings->DatabasePath);
  // The field's text goes through FromWx to a std::string before ParsePortText turns it into a
  // number.
  const long port = ParsePortText(FromWx(Field(this, ID_PORT)->GetValue()));
  // The port is stored before validation, so a refused value still reaches the record; the checks
  // below only decide whether the dialog closes.
  settings->Port = static_cast<int32_t>(port);
  if (settings->AdminPassword.empty() || settings->UserPassword.empty() || settings->DatabasePath.empty()) {
    AdminMessage(this, "Please fill out all fields.");
    return false;
  }
  // zubStation listens on Port and pushes to clients on Port + 1.
  if (!IsUsablePort(port)) {
    AdminMessage(this, "Please enter a port from 1 to 65534.");
    return false;
  }
  return true;
}

void CDlgzubStation::OnHelp(wxCommandEvent& /*event*/) { OpenAdminHelp(this); }
