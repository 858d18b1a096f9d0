#pragma once
// A small modeless box without caption or border that shows one line while a long operation runs
// on the GUI thread. It refuses to close until its owner sets mayClose.
#include <wx/dialog.h>
#include <wx/sizer.h>

class MyWaitMessage : public wxDialog {
public:
  MyWaitMessage(wxWindow* parent, wxWindowID id, const wxString& caption,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Shows the text, repaints at once and lets the pending events run.
  void SetMessage(const wxString& text);

  bool mayClose = false;

private:
  void OnClose(wxCloseEvent& event);

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateWaitMessageLayout(wxWindow* parent, bool callFit, bool setSizer);

// Runs work behind a wait box over a disabled owner, in the order the owners share: disable, show,
// dispatch, text, work, allow closing, close, enable. The program's other windows are disabled
// with the owner, as the box lets their events run.
template <class Work>
void RunWithWaitMessage(wxWindow* owner, const wxString& text, Work&& work);

#include "manager/MyWaitMessage.inl"
