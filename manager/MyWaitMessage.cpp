/*
 * Runs a borderless wait box whose only control is a centred text line. SetMessage changes that
 * line and paints it at once, and OnClose keeps the box open until the owner sets mayClose.
 */
#include "manager/MyWaitMessage.h"

#include <wx/app.h>
#include <wx/stattext.h>

#include "gui/DialogLayout.h"
#include "manager/ManagerIds.h"

wxBEGIN_EVENT_TABLE(MyWaitMessage, wxDialog)
  EVT_CLOSE(MyWaitMessage::OnClose)
wxEND_EVENT_TABLE()

MyWaitMessage::MyWaitMessage(wxWindow* parent, wxWindowID id, const wxString& caption,
                             const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, caption, pos, size, 0, "dialog") {
  CreateWaitMessageLayout(this, true, true);
}

void MyWaitMessage::SetMessage(const wxString& text) {
  if (auto* label = FindWindow(ID_DIALOG_TEXT)) label->SetLabel(text);
  // Layout refits the box to the new text; Refresh and Update repaint now rather than after the
  // long work that follows.
  Layout();
  Refresh();
  Update();
  if (wxTheApp) {
    // Yield runs waiting events, and the loop then drains any that are still pending, so the box
    // appears even though the caller keeps the GUI thread busy.
    wxTheApp->Yield(true);
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
  }
}

void MyWaitMessage::OnClose(wxCloseEvent& event) {
  if (!mayClose && event.CanVeto()) event.Veto();
  // Otherwise the owner destroys the box itself.
}

wxSizer* CreateWaitMessageLayout(wxWindow* parent, bool callFit, bool setSizer) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  auto* text = new wxStaticText(parent, ID_DIALOG_TEXT,
                                "     Re-Sync in progress. Please wait...     ", wxDefaultPosition,
                                wxDefaultSize, 0, "staticText");
  box->Add(text, 0, wxALIGN_CENTER | wxALL, 5);
  return HandSizerToParent(parent, box, callFit, setSizer);
}
