/*
 * Dialog for the Icecast administrator name and passwords, driven by the FIELDS table. The layout
 * builder makes one text row per entry, and both transfer methods walk the same table, copying
 * each entry's CIcecastSettings member through ShownValues to and from the control with that id.
 * The caller owns the settings record, which must outlive the dialog; Help opens the help page.
 */
#include "admin/CDlgIcecast.h"

#include <wx/intl.h>
#include <wx/textctrl.h>

#include "admin/AdminHelp.h"
#include "admin/AdminIds.h"
#include "admin/AdminMessages.h"

wxBEGIN_EVENT_TABLE(CDlgIcecast, wxDialog)
  EVT_BUTTON(ID_HELP_BUTTON, CDlgIcecast::OnHelp)
wxEND_EVENT_TABLE()

namespace {

// One table row: label and toolTip are untranslated keys, and field points at the settings member
// the row edits.
struct FieldRow {
  const char* label;
  int id;
  long style;
  const char* toolTip;
  std::string CIcecastSettings::*field;
};

// Four rows only: relayUser has no row, so the record keeps whatever value it already holds for
// it.
const FieldRow FIELDS[] = {
    {"Admin Name", ID_ADMIN_NAME, 0, "The login name of the administrator", &CIcecastSettings::adminUser},
    {"Admin Password", ID_ADMIN_PASSWORD, wxTE_PASSWORD, "The password of the administrator",
     &CIcecastSettings::adminPassword},
    {"Source Password", ID_SOURCE_PASSWORD, wxTE_PASSWORD,
     "The password for sources that connect to icecast. For example zubStation is a source.",
     &CIcecastSettings::sourcePassword},
    {"Relay Password", ID_RELAY_PASSWORD, wxTE_PASSWORD, "The password for relays that connect to this server.",
     &CIcecastSettings::relayPassword},
};

wxTextCtrl* Field(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }

}  // namespace

wxSizer* CreateDlgIcecastLayout(wxWindow* parent, bool fit, bool setSizer) {
  DialogGrid grid(parent);
  for (const FieldRow& row : FIELDS)
    grid.AddText(wxGetTranslation(row.label), row.id, -1, wxGetTranslation(row.toolTip), row.style);
  grid.AddButtons(ID_HELP_BUTTON);
  return grid.Finish(fit, setSizer);
}

CDlgIcecast::CDlgIcecast(wxWindow* parent, CIcecastSettings* settings, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      settings(settings) {
  CreateDlgIcecastLayout(this, true, true);
}

bool CDlgIcecast::TransferDataToWindow() {
  for (const FieldRow& row : FIELDS) shown.Show(Field(this, row.id), settings->*row.field);
  return true;
}

bool CDlgIcecast::TransferDataFromWindow() {
  bool complete = true;
  for (const FieldRow& row : FIELDS) {
    shown.Take(Field(this, row.id), settings->*row.field);
    // Every field is taken before the check, so the record holds the edited values even when the
    // dialog refuses to close.
    complete = complete && !(settings->*row.field).empty();
  }
  if (!complete) AdminMessage(this, "Please fill out all fields.");
  return complete;
}

void CDlgIcecast::OnHelp(wxCommandEvent& /*event*/) { OpenAdminHelp(this); }
