// main() of a GUI test program: see GuiTest.h.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "tests/guitest/GuiTest.h"

namespace {

class GuiTestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  ADD_FAILURE_AT(file.ToStdString().c_str(), line)
      << "wx assertion \"" << cond.ToStdString(wxConvUTF8) << "\" in " << func.ToStdString()
      << ": " << msg.ToStdString(wxConvUTF8);
}

// Last in the chain: a dialog that no expectation asked for fails the test and is cancelled.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
  int Enter(wxDialog* dialog) override {
    if (zubtest::IsRealDialog(dialog)) return wxID_NONE;
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text += ": " + box->GetMessage();
    ADD_FAILURE() << "unexpected modal dialog " << text.ToStdString(wxConvUTF8);
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  zubtest::TempFolder home;
  zubtest::ScopedEnv config("XDG_CONFIG_HOME", home.File("config"));
  zubtest::ScopedEnv machine("ZUB_MACHINE_CONFIG_DIR", home.File("machine"));
  zubtest::ScopedEnv runtime("XDG_RUNTIME_DIR", home.Path());
  // GTK's file chooser records recent files and its own settings: keep both out of the user's.
  zubtest::ScopedEnv data("XDG_DATA_HOME", home.File("data"));
  zubtest::ScopedEnv gsettings("GSETTINGS_BACKEND", "memory");

  wxApp::SetInstance(new GuiTestApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "cannot start wx (no display?)\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(AssertToFailure);
  delete wxLog::SetActiveTarget(new wxLogStderr);

  int result;
  {
    UnexpectedDialogHook unexpected;
    unexpected.Register();
    result = RUN_ALL_TESTS();
    unexpected.Unregister();
  }

  wxTheApp->ProcessPendingEvents();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
