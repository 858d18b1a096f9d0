#pragma once
// Support for GUI tests of the wxWidgets programs.
//
// Link the test program with zub_gui_test_main (tests/guitest/CMakeLists.txt; it brings main())
// and register it with zub_add_gui_test(NAME TARGET), which runs it under xvfb-run. The main:
//   - points XDG_CONFIG_HOME, ZUB_MACHINE_CONFIG_DIR and XDG_RUNTIME_DIR at a fresh temporary
//     folder (removed at the end), so no test touches real settings or locks;
//   - starts a wx application without running its main loop (tests drive it);
//   - turns every wx assertion into a test failure and sends wx log output to stderr;
//   - (under ASan the desktop libraries keep memory until exit: ./test suppresses those leaks
//     with LSAN_OPTIONS=suppressions=tests/lsan.supp)
//   - answers any modal dialog that no expectation asked for with Cancel and fails the test,
//     so a test never waits for a human.
//
// Modal dialogs are answered with wx/testing.h:
//   wxTEST_DIALOG(SendMenu(frame, ID_OPEN),
//                 ExpectFileDialog("/tmp/x.zubdb"),
//                 zubtest::ExpectMessage("Save current changes?", wxNO),
//                 zubtest::ExpectDialog<MyDialog>([](MyDialog* d) { ...; return wxID_OK; }));
// Within wxTEST_DIALOG an unexpected dialog is reported as a failure and cancelled.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/window.h>

#include "tests/support/TempFolder.h"

namespace zubtest {

// The hook of wxTEST_DIALOG: failures go to GoogleTest, an unexpected dialog is cancelled.
class TestingModalHook : public wxTestingModalHook {
public:
  TestingModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr);

protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;
  void ReportFailure(const wxString& message) override;

private:
  const char* file;
  int line;
};

// Whether the dialog runs for real (TypeIntoFileDialog): no other hook answers it.
bool IsRealDialog(const wxDialog* dialog);

// A message box whose text contains textPart (and whose caption is caption, when given),
// answered with wxOK, wxYES, wxNO or wxCANCEL.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
  ExpectMessage(const wxString& textPart, int answer, const wxString& caption = wxString());

protected:
  int OnInvoked(wxMessageDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

private:
  wxString textPart;
  int answer;
  wxString caption;
};

// A dialog of class T, handled by a function that drives it and returns its result.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
  explicit ExpectDialog(std::function<int(T*)> handler) : handler(std::move(handler)) {}

protected:
  int OnInvoked(T* dialog) const override { return handler(dialog); }

private:
  std::function<int(T*)> handler;
};

// A file dialog confirmed as GTK's chooser reports it: the chooser is shown, GTK takes path as
// the chosen file (GetPath), and GetDirectory() is the folder the chooser was showing when the
// user confirmed. That is the dialog's start folder, where a typed name or full path leaves it,
// unless shownFolder says otherwise (empty after a pick from "Recent"). Any other answer than
// wxID_OK is returned without showing anything. then runs once the file is chosen, before the
// program reads the choice (a file that goes away in between, say). A whole path that is not
// UTF-8 (wx would drop it) is picked as a person picks it: in an open dialog its folder is opened,
// the first filter the dialog offers that shows the file is chosen and its row clicked (no such
// filter fails the test: no one could pick the file); in a save dialog the folder is opened and
// the name typed. GetDirectory() then stays as wx has it.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
  explicit ExpectFileDialog(const std::string& path, int answer = wxID_OK,
                            std::optional<std::string> shownFolder = std::nullopt);
  ExpectFileDialog(const std::string& path, std::function<void()> then);
  // The chooser must first show startFolder, with offeredName in its name field when given.
  ExpectFileDialog(const std::string& path, const std::string& startFolder,
                   std::optional<std::string> offeredName = std::nullopt);

protected:
  int OnInvoked(wxFileDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

private:
  int PickBytes(wxFileDialog* dialog) const;
  void CheckStart(wxFileDialog* dialog) const;

  std::string path;
  int answer;
  std::optional<std::string> startFolder;
  std::optional<std::string> offeredName;
  std::optional<std::string> shownFolder;
  std::function<void()> then;
};

// A directory dialog answered through the real GTK chooser: the folder is set and the chooser
// accepts it as its OK button would, so the dialog reports the path the way it does for a user.
// With start, the chooser must have opened in that folder.
class ExpectDirDialog : public wxExpectModalBase<wxDirDialog, ExpectDirDialog> {
public:
  explicit ExpectDirDialog(const std::string& path, const std::string& start = std::string())
      : path(path), start(start) {}

protected:
  int OnInvoked(wxDirDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

private:
  std::string path;
  std::string start;
};

// The real GTK file chooser, run modally, into which a person's keys are typed with xdotool:
// in a save dialog the name field takes typed; an open dialog first gets Ctrl+L, which opens
// its location field. Then Return. A chooser still open after 20 s is cancelled, failing.
class TypeIntoFileDialog : public wxExpectModalBase<wxFileDialog, TypeIntoFileDialog> {
public:
  explicit TypeIntoFileDialog(const std::string& typed) : typed(typed) {}

protected:
  int OnInvoked(wxFileDialog* dialog) const override;
  wxString GetDefaultDescription() const override { return "file dialog typed into"; }

private:
  std::string typed;
};

// Lets a dialog run its own modal loop as it does for a person (shown, holding the program's
// input); drive runs inside that loop and ends it. A dialog drive leaves open is cancelled,
// failing.
int RunDialogForReal(wxDialog* dialog, std::function<void()> drive);

// A dialog of class T run for real, driven by drive from inside its modal loop.
template <class T>
class RunDialog : public wxExpectModalBase<T, RunDialog<T>> {
public:
  explicit RunDialog(std::function<void(T*)> drive) : drive(std::move(drive)) {}

protected:
  int OnInvoked(T* dialog) const override {
    return RunDialogForReal(dialog, [dialog, drive = drive] { drive(dialog); });
  }

private:
  std::function<void(T*)> drive;
};

// Sends a command event of the given type and id to the window's handlers (as a click would).
void SendCommand(wxWindow* target, wxEventType type, int id, int intValue = 0,
                 const wxString& text = wxString());
// A menu or tool command.
void SendMenu(wxWindow* frame, int id);
// A button click on the button child with that id.
void ClickButton(wxWindow* parent, int id);

// Presses keys (xdotool key names, e.g. "ctrl+i") in the top-level window as a person would,
// then runs the events until done() holds; false when it did not within 5 s.
bool PressKeys(wxWindow* top, const std::vector<std::string>& keys, const std::function<bool()>& done);

// Runs the events until the X server shows the top-level window in the size wx gives it (GTK
// has seen it mapped and configured so), where a person's pointer reaches what wx places in it;
// false when it did not within 5 s.
bool WaitUntilShown(wxWindow* top);

// Clicks the left mouse button at point (client coordinates of window) as a person would,
// holding the keys held (xdotool names, e.g. "shift"), then runs the events until done() holds;
// false when it did not within 5 s. The window must be in sight on the screen.
bool ClickAt(wxWindow* window, const wxPoint& point, const std::vector<std::string>& held,
             const std::function<bool()>& done);

// Runs the pending events and the idle-time update-UI pass of the window and its children.
void ProcessIdle(wxWindow* top);

// The single-instance lock of program held as by another running instance of the same user
// (its file names a living process: the test's parent), until this object goes.
class ForeignInstance {
public:
  explicit ForeignInstance(const std::string& program);
  ~ForeignInstance();
  ForeignInstance(const ForeignInstance&) = delete;
  ForeignInstance& operator=(const ForeignInstance&) = delete;

private:
  std::string lock;
};

}  // namespace zubtest

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS zubtest::TestingModalHook
