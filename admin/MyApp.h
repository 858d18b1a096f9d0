#pragma once
// zubAdmin's application: one instance per user, the command line, then the main window.
#include <memory>

#include <wx/app.h>

#include <wx/defs.h>  // snglinst.h tests a wxUSE_ flag before it includes anything
#include <wx/snglinst.h>

class MyApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

private:
  std::unique_ptr<wxSingleInstanceChecker> checker;
};

// Sets setupMode or uninstallMode from the first argument ("-setup", "-uninstall", exactly).
void ParseAdminCommandLine(int argc, const wxString* argv);
