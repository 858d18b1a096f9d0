#pragma once
// The borderless box that says which service is being restarted.
#include <wx/dialog.h>

class CDlgWaitMessage : public wxDialog {
public:
  CDlgWaitMessage(wxWindow* parent, const wxString& title);

private:
  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateDlgWaitMessageLayout(wxWindow* parent, bool fit, bool setSizer);

// Shows text in the box at once: laid out, repainted, and pending events dispatched.
void ShowWaitMessage(CDlgWaitMessage* dialog, const wxString& text);
// Dispatches the pending GUI events, so windows repaint while the thread waits.
void DispatchPendingEvents();
