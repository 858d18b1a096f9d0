/*
 * Builds dialogs on a two-column flex grid. Each Add call fills one row: a label (or a spacer) in
 * column 0, then a control in column 1. Calls therefore keep labels and controls paired, and
 * Finish hands the grid to the parent. ShownValues remembers what each control actually displayed
 * after Show, and Take writes a control's value back only when it differs from that.
 */
#include "gui/DialogLayout.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/TextConvert.h"

namespace {
constexpr int kBorder = 5;
// Both flags give every item a border on all sides; kCentred centres the item vertically in its
// row, and kStretched fills the cell, so it widens with the growable column.
const int kCentred = wxALIGN_CENTER_VERTICAL | wxALL;
const int kStretched = wxEXPAND | wxALL;
}  // namespace

// Without setSizer, fit is ignored and top is only returned, so the caller must attach it.
wxSizer* HandSizerToParent(wxWindow* parent, wxSizer* top, bool fit, bool setSizer) {
  if (setSizer) {
    parent->SetSizer(top);
    if (fit) top->SetSizeHints(parent);
  }
  return top;
}

// Two columns with no gaps; column 1 is growable, so extra dialog width goes to the controls.
DialogGrid::DialogGrid(wxWindow* parent) : parent(parent), grid(new wxFlexGridSizer(2, 0, 0)) {
  grid->AddGrowableCol(1);
}

void DialogGrid::AddLabel(const wxString& label) {
  auto* text = new wxStaticText(parent, ID_DIALOG_LABEL, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  // The label is right-aligned so that it sits against the control in the next cell.
  grid->Add(text, 0, wxALIGN_RIGHT | kCentred, kBorder);
}

// Fills the label column for rows that have no label, so the control added next still lands in
// column 1.
void DialogGrid::AddSpacer() { grid->Add(20, 20, 0, wxALIGN_CENTER | wxALL, kBorder); }

void DialogGrid::AddText(const wxString& label, int id, int width, const wxString& tooltip, long style) {
  AddLabel(label);
  auto* text = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(width, -1), style,
                              wxDefaultValidator, "text");
  if (!tooltip.empty()) text->SetToolTip(tooltip);
  grid->Add(text, 0, kStretched, kBorder);
}

void DialogGrid::AddSpin(const wxString& label, int id, int min, int max, int initial, const wxString& tooltip) {
  AddLabel(label);
  auto* spin = new wxSpinCtrl(parent, id, wxString::Format("%d", initial), wxDefaultPosition, wxSize(100, -1),
                              wxSP_ARROW_KEYS, min, max, initial, "wxSpinCtrl");
  // GTK's spin buttons need more than 100 pixels for their two buttons; never clip them.
  spin->SetInitialSize(wxSize(std::max(100, spin->GetBestSize().GetWidth()), -1));
  spin->SetToolTip(tooltip);
  grid->Add(spin, 0, kCentred, kBorder);
}

void DialogGrid::AddChoice(const wxString& label, int id, int width, const std::vector<std::string>& entries,
                           const wxString& tooltip) {
  AddLabel(label);
  wxArrayString items;
  // Each entry goes through ToWx, so bytes that are not UTF-8 still show, as Latin-1 letters.
  for (const std::string& e : entries) items.Add(ToWx(e));
  auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxSize(width, -1), items, 0, wxDefaultValidator,
                              "choice");
  if (!tooltip.empty()) choice->SetToolTip(tooltip);
  grid->Add(choice, 0, kStretched, kBorder);
}

void DialogGrid::AddCheck(const wxString& text, int id, const wxString& tooltip) {
  AddSpacer();
  auto* check = new wxCheckBox(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  if (!tooltip.empty()) check->SetToolTip(tooltip);
  grid->Add(check, 0, kCentred, kBorder);
}

void DialogGrid::AddButtons(int helpId) {
  AddSpacer();
  // The column count matches the number of buttons, so they lie in one row: 2 without help, 3 with
  // it.
  auto* buttons = new wxFlexGridSizer(helpId == -1 ? 2 : 3, 0, 0);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, kBorder);
  if (helpId != -1) buttons->Add(new wxButton(parent, helpId, "Help"), 0, wxALIGN_CENTER | wxALL, kBorder);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxALL, kBorder);
  grid->Add(buttons, 0, kCentred, kBorder);
}

wxSizer* DialogGrid::Finish(bool fit, bool setSizer) { return HandSizerToParent(parent, grid, fit, setSizer); }

void ShownValues::Show(wxTextCtrl* control, const std::string& value) {
  control->SetValue(ToWx(value));
  // This stores what the control shows after SetValue, not the value passed in. For example, with
  // a spin range of 0 to 10, Show(15) stores 10, and Take on an untouched control then leaves the
  // caller's 15 as it is.
  texts[control] = control->GetValue();
}

void ShownValues::Show(wxSpinCtrl* control, int value) {
  control->SetValue(value);
  numbers[control] = control->GetValue();
}

void ShownValues::Take(const wxTextCtrl* control, std::string& value) const {
  const wxString now = control->GetValue();
  const auto shown = texts.find(control);
  // A control that never went through Show has no entry, so its current value is always taken.
  if (shown == texts.end() || shown->second != now) value = FromWx(now);
}

void ShownValues::Take(const wxSpinCtrl* control, int& value) const {
  const int now = control->GetValue();
  const auto shown = numbers.find(control);
  if (shown == numbers.end() || shown->second != now) value = now;
}
