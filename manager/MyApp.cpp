/*
 * Starts the program: claims the single instance, creates the main window, loads its settings and
 * shows it at the stored position and client size.
 */
#include "manager/MyApp.h"

#include "core/Exception.h"
#include "manager/MainFrame.h"
#include "manager/ShowError.h"

MainFrame* MyApp::CreateMainFrame() {
  return new MainFrame(nullptr, wxID_ANY, "zubManager", wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE);
}

bool MyApp::OnInit() {
  checker = ClaimSingleInstance("zubManager");
  if (!checker) return false;  // it has said why
  MainFrame* frame = CreateMainFrame();
  try {
    frame->LoadSettings();
    SetTopWindow(frame);
    frame->Show();
    const ManagerSettings& s = frame->GetStartSettings();
    // Position and size are applied before Maximize, so they are the geometry the window returns
    // to when it is restored.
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
  // Destroying the checker gives up the instance claim at exit.
  checker.reset();
  return 0;
}
