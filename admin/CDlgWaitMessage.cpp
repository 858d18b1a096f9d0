/*
 * A borderless wait box, and helpers that make it repaint while the main thread is busy and no
 * event loop runs. ShowWaitMessage swaps the label's text, then forces layout, repaint and a
 * yield. DispatchPendingEvents then drains whatever events are still queued.
 */
#include "admin/CDlgWaitMessage.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "admin/AdminIds.h"
#include "gui/DialogLayout.h"

wxBEGIN_EVENT_TABLE(CDlgWaitMessage, wxDialog)
wxEND_EVENT_TABLE()

wxSizer* CreateDlgWaitMessageLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, ID_TEXT,
                            wxGetTranslation("*** Starting Icecast service. This saves you a reboot. ***\n\nPlease wait..."),
                            wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE),
           0, wxALIGN_CENTER | wxALL, 5);
  return HandSizerToParent(parent, top, fit, setSizer);
}

CDlgWaitMessage::CDlgWaitMessage(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0, "dialog") {
  CreateDlgWaitMessageLayout(this, true, true);
  Centre();
}

void DispatchPendingEvents() {
  // Without an application object there is no event queue to drain.
  if (!wxTheApp) return;
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  // Dispatch handles the native events; ProcessPendingEvents then runs the events queued inside
  // wxWidgets itself.
  wxTheApp->ProcessPendingEvents();
}

void ShowWaitMessage(CDlgWaitMessage* dialog, const wxString& text) {
  // The box keeps the size of its first, longest text: a box that shrank and moved would leave
  // pieces of the old text on the screen.
  if (auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(ID_TEXT))) label->SetLabel(wxGetTranslation(text));
  dialog->Layout();
  dialog->Refresh();
  dialog->Update();
  wxYield();
  DispatchPendingEvents();
}
