#pragma once
// zubManager's application: one instance per user, then the main window.
#include <memory>

#include <wx/defs.h>  // snglinst.h tests a wxUSE_ flag before it includes anything
#include <wx/app.h>
#include <wx/snglinst.h>

class MainFrame;

class MyApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

protected:
  // Builds the main window; tests put their own frame class here.
  virtual MainFrame* CreateMainFrame();

private:
  std::unique_ptr<wxSingleInstanceChecker> checker;
};

// The folder of the single-instance lock: the user's runtime folder when there is one.
wxString InstanceLockFolder();
