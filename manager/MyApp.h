#pragma once
// zubManager's application: one instance per user, then the main window.
#include <memory>

#include <wx/app.h>

#include "gui/SingleInstance.h"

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
