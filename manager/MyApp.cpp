#include "manager/MyApp.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "core/Exception.h"
#include "manager/MainFrame.h"
#include "manager/ShowError.h"

wxString InstanceLockFolder() {
  wxString folder;
  if (wxGetEnv("XDG_RUNTIME_DIR", &folder) && !folder.empty()) return folder;
  return wxString();  // wx's default: the home folder
}

MainFrame* MyApp::CreateMainFrame() {
  return new MainFrame(nullptr, wxID_ANY, "zubManager", wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE);
}

bool MyApp::OnInit() {
  const wxString name = wxString::Format("zubManager-%s", wxGetUserId());
  checker = std::make_unique<wxSingleInstanceChecker>();
  if (!checker->Create(name, InstanceLockFolder()) || checker->IsAnotherRunning()) {
    wxLogError("Another program instance is already running, aborting.");
    checker.reset();
    return false;
  }
  MainFrame* frame = CreateMainFrame();
  try {
    frame->LoadSettings();
    SetTopWindow(frame);
    frame->Show();
    const ManagerSettings& s = frame->GetStartSettings();
    frame->Move(static_cast<int>(s.posX), static_cast<int>(s.posY));
    frame->SetClientSize(static_cast<int>(s.width), static_cast<int>(s.height));
    if (s.maximized) frame->Maximize(true);
  } catch (const CriticalException& error) {
    ShowError(error);
    frame->Destroy();
  }
  return true;
}

int MyApp::OnExit() {
  checker.reset();
  return 0;
}
