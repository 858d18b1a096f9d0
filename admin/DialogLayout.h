#pragma once
// The parts the settings dialogs share: a grid of labelled text fields and the row of buttons
// OK, Help, Cancel.
#include <string>

#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

struct FieldRow {
  const char* label;
  int id;
  long style;           // 0 or wxTE_PASSWORD
  const char* toolTip;  // nullptr: none
};

// A two-column grid whose second column grows; each row a label (id 10000) and a text field.
wxFlexGridSizer* CreateFieldGrid(wxWindow* parent, const FieldRow* rows, size_t count);
// The 20 x 20 spacer and the buttons "OK", "Help" (10005), "Cancel" below the content, then
// the fit and set-sizer steps every layout builder ends with.
wxSizer* FinishDialogLayout(wxWindow* parent, wxBoxSizer* top, bool fit, bool setSizer);

// The text of a field by id as UTF-8 ("" when there is none).
std::string FieldText(wxWindow* parent, int id);
// Shows UTF-8 text in a field (bytes that are no UTF-8 as Latin-1).
void SetFieldText(wxWindow* parent, int id, const std::string& text);
