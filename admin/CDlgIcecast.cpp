#include "admin/CDlgIcecast.h"

#include <wx/intl.h>

#include "admin/AdminIds.h"
#include "admin/AdminMessages.h"
#include "admin/DialogLayout.h"

wxBEGIN_EVENT_TABLE(CDlgIcecast, wxDialog)
  EVT_BUTTON(ID_HELP_BUTTON, CDlgIcecast::OnHelp)
wxEND_EVENT_TABLE()

namespace {

const FieldRow FIELDS[] = {
    {"Admin Name", ID_ADMIN_NAME, 0, "The login name of the administrator"},
    {"Admin Password", ID_ADMIN_PASSWORD, wxTE_PASSWORD, "The password of the administrator"},
    {"Source Password", ID_SOURCE_PASSWORD, wxTE_PASSWORD,
     "The password for sources that connect to icecast. For example zubStation is a source."},
    {"Relay Password", ID_RELAY_PASSWORD, wxTE_PASSWORD, "The password for relays that connect to this server."},
};

// The record's field behind each text field, in the order of FIELDS.
std::string CIcecastSettings::* const RECORD_FIELDS[] = {
    &CIcecastSettings::adminUser,
    &CIcecastSettings::adminPassword,
    &CIcecastSettings::sourcePassword,
    &CIcecastSettings::relayPassword,
};

}  // namespace

wxSizer* CreateDlgIcecastLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(CreateFieldGrid(parent, FIELDS, std::size(FIELDS)), 0, wxEXPAND | wxALL, 5);
  return FinishDialogLayout(parent, top, fit, setSizer);
}

CDlgIcecast::CDlgIcecast(wxWindow* parent, CIcecastSettings* settings, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      settings(settings) {
  CreateDlgIcecastLayout(this, true, true);
}

bool CDlgIcecast::TransferDataToWindow() {
  for (size_t i = 0; i < std::size(FIELDS); ++i) SetFieldText(this, FIELDS[i].id, settings->*RECORD_FIELDS[i]);
  return true;
}

bool CDlgIcecast::TransferDataFromWindow() {
  bool complete = true;
  for (size_t i = 0; i < std::size(FIELDS); ++i) {
    settings->*RECORD_FIELDS[i] = FieldText(this, FIELDS[i].id);
    complete = complete && !(settings->*RECORD_FIELDS[i]).empty();
  }
  if (!complete) AdminMessage(this, "Please fill out all fields.");
  return complete;
}

void CDlgIcecast::OnHelp(wxCommandEvent& /*event*/) { OpenHelpPage(); }
