/*
 * Starts zubAdmin. It claims the per-user single instance, sets the set-up or uninstall mode from
 * the command line before the window is built, and on exit releases the instance lock and
 * wxWidgets' global config.
 */
#include "admin/MyApp.h"

#include <wx/config.h>
#include <wx/utils.h>

#include "admin/MyFrame.h"
#include "gui/SingleInstance.h"

void ParseAdminCommandLine(int argc, const wxString* argv) {
  if (argc < 2) return;
  if (argv[1] == "-setup") setupMode = true;
  else if (argv[1] == "-uninstall") uninstallMode = true;
}

bool MyApp::OnInit() {
  checker = ClaimSingleInstance("zubAdmin");
  if (!checker) return false;  // it has said why
  // The arguments are copied into a vector so they can be passed on as a plain array.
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
  // Set(nullptr) hands back the config object wxWidgets was using, which is deleted here.
  delete wxConfigBase::Set(nullptr);
  return wxApp::OnExit();
}
