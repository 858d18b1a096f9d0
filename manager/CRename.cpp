/*
 * A dialog that edits one name. TransferDataToWindow puts name into the text field when the dialog
 * starts, and TransferDataFromWindow copies the field back; wxDialog's standard OK handling calls
 * the latter before the dialog ends, while Cancel never reaches it.
 */
#include "manager/CRename.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/DialogLayout.h"
#include "manager/ManagerIds.h"

CRename::CRename(wxWindow* parent, wxWindowID id, const wxString& title, const wxString& name,
                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog"), name(name) {
  // callFit is false, so the dialog keeps the size and position its creator passed.
  CreateRenameLayout(this, false, true);
}

bool CRename::TransferDataToWindow() {
  static_cast<wxTextCtrl*>(FindWindow(ID_RENAME_NAME))->SetValue(name);
  return true;
}

bool CRename::TransferDataFromWindow() {
  name = static_cast<wxTextCtrl*>(FindWindow(ID_RENAME_NAME))->GetValue();
  return true;
}

wxSizer* CreateRenameLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // Two columns, label then field; column 1 grows, so extra width goes to the text field.
  auto* top = new wxFlexGridSizer(2, 0, 0);
  top->AddGrowableCol(1);
  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Enter new name"), 0, wxALIGN_CENTER | wxALL, 5);
  top->Add(new wxTextCtrl(parent, ID_RENAME_NAME, wxEmptyString, wxDefaultPosition, wxSize(80, -1)),
           0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // A spacer fills the first column of the second row, so the buttons sit under the field.
  top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  auto* buttons = new wxFlexGridSizer(2, 0, 0);
  top->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER | wxALL, 5);
  return HandSizerToParent(parent, top, callFit, setSizer);
}
