/*
 * Layout helpers for the settings dialogs. CreateFieldGrid builds label and text-field rows from a
 * FieldRow table. FinishDialogLayout appends the spacer and the OK, Help, Cancel row, and
 * optionally installs the sizer. FieldText and SetFieldText move UTF-8 strings into and out of a
 * field found by id.
 */
#include "admin/DialogLayout.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "admin/AdminIds.h"

wxFlexGridSizer* CreateFieldGrid(wxWindow* parent, const FieldRow* rows, size_t count) {
  // Two columns without gaps; column 1, the fields, takes all extra width when the dialog is
  // resized.
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);
  for (size_t i = 0; i < count; ++i) {
    grid->Add(new wxStaticText(parent, ID_TEXT, wxGetTranslation(rows[i].label)), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* field = new wxTextCtrl(parent, rows[i].id, wxEmptyString, wxDefaultPosition, wxDefaultSize, rows[i].style);
    if (rows[i].toolTip) field->SetToolTip(wxGetTranslation(rows[i].toolTip));
    grid->Add(field, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  }
  return grid;
}

wxSizer* FinishDialogLayout(wxWindow* parent, wxBoxSizer* top, bool fit, bool setSizer) {
  top->Add(20, 20, 0, wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(parent, wxID_OK, wxGetTranslation("OK"));
  // As the default button, OK answers Enter.
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(new wxButton(parent, ID_HELP_BUTTON, wxGetTranslation("Help")), 0, wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, wxGetTranslation("Cancel")), 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
  if (setSizer) {
    parent->SetSizer(top);
    // Size hints are applied only once the sizer belongs to the window, so fit without setSizer
    // has no effect.
    if (fit) top->SetSizeHints(parent);
  }
  return top;
}

std::string FieldText(wxWindow* parent, int id) {
  auto* field = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
  if (!field) return "";
  // The buffer may point into the string's own conversion, so the string must outlive it.
  const wxString value = field->GetValue();
  const wxScopedCharBuffer utf8 = value.ToUTF8();
  return std::string(utf8.data(), utf8.length());
}

void SetFieldText(wxWindow* parent, int id, const std::string& text) {
  auto* field = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
  if (!field) return;
  wxString shown = wxString::FromUTF8(text.data(), text.size());
  // FromUTF8 gives an empty string for invalid UTF-8, so non-empty input that came back empty is
  // read again byte by byte as Latin-1, which maps every byte.
  if (shown.empty() && !text.empty()) shown = wxString(text.data(), wxConvISO8859_1, text.size());
  field->ChangeValue(shown);
}
