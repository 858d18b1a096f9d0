// The main window's Services dialog and what it does to the window when the own service goes.
#include <wx/wupdlock.h>

#include "client/DlgServices.h"
#include "client/MyFrame.h"

void MyFrame::OnServices(wxCommandEvent& /*event*/) {
  CDlgServices dialog(this, wxID_ANY, "Services");
  dialog.ShowModal();
}

void MyFrame::ForgetService() {
  ClearLists();
  {
    std::lock_guard<std::recursive_mutex> lock(frameMutex);
    playerState = PLAYER_STOPPED;
  }
  UpdatePlayerControls();
}
