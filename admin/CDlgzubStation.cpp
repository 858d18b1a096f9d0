#include "admin/CDlgzubStation.h"

#include <wx/intl.h>
#include <wx/stattext.h>

#include "admin/AdminIds.h"
#include "admin/AdminMessages.h"
#include "admin/DialogLayout.h"

wxBEGIN_EVENT_TABLE(CDlgzubStation, wxDialog)
  EVT_BUTTON(ID_HELP_BUTTON, CDlgzubStation::OnHelp)
wxEND_EVENT_TABLE()

namespace {

const char* const INTRO =
    "zubStation can handle multiple databases, but all databases must be located within the same path.\n"
    "It is also strongly recommended that ALL the databases are placed at the toplevel directory of your mp3 "
    "files hierarchy and that there is only ONE\n"
    "toplevel directory with any number of sublevel directories for your mp3 files.\n\n"
    "Example:\n"
    "On your harddrive /data you have a directory named 'mp3'.\n"
    "In this directory are located ALL your mp3 files in any number of (nested) subdirectories.\n"
    "Your Database Path should then be '/data/mp3'.";

const FieldRow FIELDS[] = {
    {"Admin Password", ID_ADMIN_PASSWORD, wxTE_PASSWORD, "The password of the administrator"},
    {"Client Password", ID_CLIENT_PASSWORD, wxTE_PASSWORD, "The password of clients connecting to zubStation"},
    {"Database Path", ID_DATABASE_PATH, 0, "The path to the databases"},
    {"Port", ID_PORT, 0, nullptr},
};

}  // namespace

wxSizer* CreateDlgzubStationLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, ID_TEXT, wxGetTranslation(INTRO)), 0, wxALL, 5);
  top->Add(CreateFieldGrid(parent, FIELDS, std::size(FIELDS)), 0, wxEXPAND | wxALL, 5);
  return FinishDialogLayout(parent, top, fit, setSizer);
}

CDlgzubStation::CDlgzubStation(wxWindow* parent, CServerSettings* settings, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      settings(settings) {
  CreateDlgzubStationLayout(this, true, true);
}

bool CDlgzubStation::TransferDataToWindow() {
  SetFieldText(this, ID_ADMIN_PASSWORD, settings->AdminPassword);
  SetFieldText(this, ID_CLIENT_PASSWORD, settings->UserPassword);
  SetFieldText(this, ID_DATABASE_PATH, settings->DatabasePath);
  SetFieldText(this, ID_PORT, std::to_string(settings->Port));
  return true;
}

bool CDlgzubStation::TransferDataFromWindow() {
  settings->AdminPassword = FieldText(this, ID_ADMIN_PASSWORD);
  settings->UserPassword = FieldText(this, ID_CLIENT_PASSWORD);
  settings->DatabasePath = FieldText(this, ID_DATABASE_PATH);
  const long port = ParsePortText(FieldText(this, ID_PORT));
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

void CDlgzubStation::OnHelp(wxCommandEvent& /*event*/) { OpenHelpPage(); }
