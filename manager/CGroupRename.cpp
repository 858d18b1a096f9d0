/*
 * Builds the group rename dialog and moves its two strings in and out of it. The constructor keeps
 * the pattern and replacement it is given and builds the layout. The transfer methods copy them
 * into the two text fields and back. The layout is a two-column grid: a spacer beside the help
 * text, a label beside each field, then a spacer beside the buttons.
 */
#include "manager/CGroupRename.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/DialogLayout.h"
#include "manager/ManagerIds.h"

namespace {

// The cast holds because the layout gives each of the two ids it is called with to a wxTextCtrl.
wxTextCtrl* Text(const wxWindow* dialog, int id) {
  return static_cast<wxTextCtrl*>(dialog->FindWindow(id));
}

// The last row: a spacer, then OK (the default) and Cancel side by side.
void AddButtons(wxWindow* parent, wxFlexGridSizer* top) {
  // In the two-column grid the spacer fills the label column, so the buttons sit under the text
  // fields.
  top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  auto* buttons = new wxFlexGridSizer(2, 0, 0);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  // Enter presses OK, which with the standard id runs TransferDataFromWindow before the dialog
  // ends; Cancel leaves both strings as they were given.
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
}

}  // namespace

CGroupRename::CGroupRename(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxString& pattern, const wxString& replacement,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style), pattern(pattern), replacement(replacement) {
  // The layout is fitted to the dialog and set as its sizer, so the fields exist before any
  // transfer runs.
  CreateGroupRenameLayout(this, true, true);
}

// Fills the fields with the strings given to the constructor when the dialog is shown.
bool CGroupRename::TransferDataToWindow() {
  Text(this, ID_PATTERN_TEXT)->SetValue(pattern);
  Text(this, ID_REPLACEMENT_TEXT)->SetValue(replacement);
  return true;
}

// The text is taken as typed; an empty pattern is kept too, which the help text explains.
bool CGroupRename::TransferDataFromWindow() {
  pattern = Text(this, ID_PATTERN_TEXT)->GetValue();
  replacement = Text(this, ID_REPLACEMENT_TEXT)->GetValue();
  return true;
}

wxSizer* CreateGroupRenameLayout(wxWindow* parent, bool callFit, bool setSizer) {
  auto* top = new wxFlexGridSizer(2, 0, 0);
  // Only the field column grows, so a wider dialog widens the text fields and not the labels.
  top->AddGrowableCol(1);
  top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  top->Add(new wxStaticText(
               parent, ID_DIALOG_TEXT,
               "Example : if you have selected now 3 files which are named \"Track1.mp3\", "
               "\"Track2.mp3\", \"Track3.mp3\", \nyou can replace \"Track\" with \"Artist Name - "
               "Track\".\n\nIf you leave the \"Replace Pattern\" empty, the text you enter in the "
               "\"With\" text field will be put\nIN FRONT of all selected files."),
           0, wxGROW | wxALL, 5);
  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Replace Pattern"), 0,
           wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  top->Add(new wxTextCtrl(parent, ID_PATTERN_TEXT), 0, wxGROW | wxALL, 5);
  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "With"), 0,
           wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  top->Add(new wxTextCtrl(parent, ID_REPLACEMENT_TEXT), 0, wxGROW | wxALL, 5);
  AddButtons(parent, top);
  HandSizerToParent(parent, top, callFit, setSizer);
  return top;
}
