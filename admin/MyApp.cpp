#include "admin/MyApp.h"

#include <wx/config.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "admin/MyFrame.h"

void ParseAdminCommandLine(int argc, const wxString* argv) {
  if (argc < 2) return;
  if (argv[1] == "-setup") setupMode = true;
  else if (argv[1] == "-uninstall") uninstallMode = true;
}

bool MyApp::OnInit() {
  checker = std::make_unique<wxSingleInstanceChecker>();
  wxString lockFolder;  // the user's runtime folder; wx's default (the home folder) without one
  wxGetEnv("XDG_RUNTIME_DIR", &lockFolder);
  if (!checker->Create(wxString::Format("zubAdmin-%s", wxGetUserId()), lockFolder) || checker->IsAnotherRunning()) {
    checker.reset();
    wxLogError(_("Another program instance is already running, aborting."));
    return false;
  }
  std::vector<wxString> args(argv.GetArguments().begin(), argv.GetArguments().end());
  ParseAdminCommandLine(argc, args.data());
  auto* frame = new MyFrame(_("zubAdmin"), wxSize(800, 600));
  // A flow that ended the program has closed the window already.
  if (!frame->Ended()) {
    SetTopWindow(frame);
    frame->Show();
  }
  return true;
}

int MyApp::OnExit() {
  checker.reset();
  delete wxConfigBase::Set(nullptr);
  return wxApp::OnExit();
}
