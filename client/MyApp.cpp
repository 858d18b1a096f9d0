/*
 * Claims the single-instance lock, builds and shows the main frame, then moves and sizes it to the
 * placement that LoadSettings read.
 */
#include "client/MyApp.h"

#include "client/MyFrame.h"

MyFrame* MyApp::CreateMainFrame() {
  return new MyFrame(nullptr, wxID_ANY, "zubPlayer", wxDefaultPosition, wxSize(800, 600),
                     wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
}

bool MyApp::OnInit() {
  checker = ClaimSingleInstance("zubPlayer");
  if (!checker) return false;  // it has said why
  MyFrame* frame = CreateMainFrame();
  SetTopWindow(frame);
  frame->Show();
  const WindowPlacement& p = frame->windowPlacement;
  frame->Move(static_cast<int>(p.posX), static_cast<int>(p.posY));
  // The client size is set here, matching SaveSettings, which stores the client size rather than
  // the outer frame size.
  frame->SetClientSize(static_cast<int>(p.width), static_cast<int>(p.height));
  if (p.maximized) frame->Maximize(true);
  return true;
}

int MyApp::OnExit() {
  checker.reset();
  return 0;
}
