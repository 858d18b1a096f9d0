#pragma once
// zubPlayer's application: one instance per user, then the main window, placed as stored.
#include <memory>

#include <wx/app.h>

#include "gui/SingleInstance.h"

class MyFrame;

class MyApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

protected:
  // Builds the main window (which synchronises or runs the first-run guide before it returns).
  virtual MyFrame* CreateMainFrame();

private:
  std::unique_ptr<wxSingleInstanceChecker> checker;
};
