#include "tests/guitest/GuiTest.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "gui/SingleInstance.h"
#include "tests/support/TestProcess.h"

namespace zubtest {

namespace {

// The result with which an expectation lets a dialog run its own modal loop.
constexpr int kShowRealDialog = 0x5EA1;
// The dialog that runs for real just now; the last-chance hook lets it pass.
const wxDialog* realDialog = nullptr;

// The folder a wxFileDialog reports as its directory: GTK's OK handler sets it from the folder
// the chooser shows.
struct FileDialogAccess : wxFileDialog {
  static constexpr wxString wxFileDialogBase::*folder = &FileDialogAccess::m_dir;
};

// Runs GTK's events (and no timers or idle work of the windows under test) for up to limit, or
// until done says so.
bool RunGtkUntil(const std::function<bool()>& done, long limitMs) {
  wxEventLoopGuarantor loop;
  wxStopWatch clock;
  while (!done()) {
    if (clock.Time() > limitMs) return false;
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI);
    wxMilliSleep(5);
  }
  return true;
}

bool RunXdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = StartProgram(argv);
  return pid > 0 && WaitForExit(pid, std::chrono::seconds(10)) == 0;
}

// Types into the real chooser in steps, so that GTK handles each step's keys before the next.
class RealDialogDriver : public wxTimer {
public:
  RealDialogDriver(wxFileDialog* dialog, std::string typed) : dialog(dialog), typed(std::move(typed)) {}
  void Notify() override {
    switch (step++) {
      case 0: {
        std::vector<std::string> args{"search", "--sync", "--onlyvisible", "--name",
                                      dialog->GetMessage().ToStdString(wxConvUTF8), "windowfocus",
                                      "--sync"};
        if (!dialog->HasFlag(wxFD_SAVE)) args.insert(args.end(), {"key", "ctrl+l"});
        args.insert(args.end(), {"key", "--clearmodifiers", "ctrl+a", "type", "--delay", "20", typed});
        EXPECT_TRUE(RunXdotool(args)) << "xdotool could not type into the file dialog";
        StartOnce(500);  // GTK's completion settles before Return
        break;
      }
      default:
        // A busy machine may still be completing the typed path when Return comes; a person
        // would press it again.
        if (step <= kReturns) {
          EXPECT_TRUE(RunXdotool({"key", "Return"}));
          StartOnce(2000);
          break;
        }
        ADD_FAILURE() << "the file dialog did not close after Return";
        if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
  }

private:
  static constexpr int kReturns = 8;
  wxFileDialog* dialog;
  std::string typed;
  int step = 0;
};

std::unique_ptr<RealDialogDriver> driver;

}  // namespace

bool IsRealDialog(const wxDialog* dialog) { return dialog && dialog == realDialog; }

TestingModalHook::TestingModalHook(const char* file, int line, const char* func)
    : wxTestingModalHook(file, line, func), file(file ? file : __FILE__), line(line) {}

int TestingModalHook::Enter(wxDialog* dialog) {
  // wxFileDialog::ShowModal enters the hooks, then wxDialog::ShowModal again.
  if (dialog == realDialog) return wxID_NONE;
  const int result = wxTestingModalHook::Enter(dialog);
  if (result == kShowRealDialog) {
    realDialog = dialog;
    return wxID_NONE;
  }
  // The failure is reported already; never leave a real dialog waiting for a human.
  return result == wxID_NONE ? wxID_CANCEL : result;
}

void TestingModalHook::Exit(wxDialog* dialog) {
  if (dialog == realDialog) {
    realDialog = nullptr;
    driver.reset();
  }
  wxTestingModalHook::Exit(dialog);
}

void TestingModalHook::ReportFailure(const wxString& message) {
  ADD_FAILURE_AT(file, line) << message.ToStdString(wxConvUTF8);
}

ExpectMessage::ExpectMessage(const wxString& textPart, int answer, const wxString& caption)
    : textPart(textPart), answer(answer), caption(caption) {}

int ExpectMessage::OnInvoked(wxMessageDialog* dialog) const {
  EXPECT_NE(dialog->GetMessage().find(textPart), wxString::npos)
      << "message box \"" << dialog->GetMessage().ToStdString(wxConvUTF8) << "\" lacks \""
      << textPart.ToStdString(wxConvUTF8) << "\"";
  if (!caption.empty()) {
    EXPECT_EQ(dialog->GetTitle(), caption);
  }
  switch (answer) {
    case wxYES: return wxID_YES;
    case wxNO: return wxID_NO;
    case wxCANCEL: return wxID_CANCEL;
    case wxOK: return wxID_OK;
    default: return answer;
  }
}

wxString ExpectMessage::GetDefaultDescription() const {
  return "message box with \"" + textPart + "\"";
}

ExpectFileDialog::ExpectFileDialog(const std::string& path, int answer,
                                   std::optional<std::string> shownFolder)
    : path(path), answer(answer), shownFolder(std::move(shownFolder)) {}

ExpectFileDialog::ExpectFileDialog(const std::string& path, std::function<void()> then)
    : path(path), answer(wxID_OK), then(std::move(then)) {}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const {
  if (answer != wxID_OK) return answer;
  // Before a choice GTK shows the start folder; without one, the current folder.
  wxString start = dialog->GetDirectory();
  if (start.empty()) start = wxGetCwd();
  wxFileName wanted(wxString::FromUTF8(path));
  wanted.MakeAbsolute(start);

  dialog->Show();
  if (dialog->HasFlag(wxFD_SAVE)) {
    // As typed into the name field of the chooser in the file's folder: GTK keeps the name as
    // it is (SetPath would add the filter's extension).
    dialog->SetDirectory(wanted.GetPath());
    dialog->SetFilename(wanted.GetFullName());
  } else {
    dialog->SetPath(wanted.GetFullPath());
  }
  // GTK takes the choice once the chooser has loaded its folder. Setting the filter may still
  // add its extension to a bare name (TypeIntoFileDialog types it as a person would).
  EXPECT_TRUE(RunGtkUntil([&] { return dialog->GetPath().StartsWith(wanted.GetFullPath()); }, 5000))
      << "GTK did not take " << path << " (an open dialog only takes an existing file); it has "
      << dialog->GetPath().ToStdString(wxConvUTF8);
  // The dialog's own OK handler reads GTK's state, as a click on OK does.
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(dialog);
  dialog->HandleWindowEvent(ok);
  dialog->Hide();
  dialog->*FileDialogAccess::folder = shownFolder ? wxString::FromUTF8(*shownFolder) : start;
  if (then) then();
  return wxID_OK;
}

wxString ExpectFileDialog::GetDefaultDescription() const {
  return "file dialog choosing " + wxString::FromUTF8(path);
}

int ExpectDirDialog::OnInvoked(wxDirDialog* dialog) const {
  const wxString wanted = wxString::FromUTF8(path);
  dialog->SetPath(wanted);
  dialog->Show();
  RunGtkUntil([] { return false; }, 100);
  // The chooser's own accept (GTK_RESPONSE_ACCEPT), found at run time in the toolkit wx uses.
  using Respond = void (*)(void*, int);
  auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  EXPECT_NE(respond, nullptr);
  if (respond) respond(dialog->GetHandle(), -3);
  EXPECT_TRUE(RunGtkUntil([&] { return dialog->GetPath() == wanted; }, 2000))
      << "the directory chooser did not take " << path;
  dialog->Hide();
  return wxID_OK;
}

wxString ExpectDirDialog::GetDefaultDescription() const {
  return "directory dialog choosing " + wxString::FromUTF8(path);
}

int TypeIntoFileDialog::OnInvoked(wxFileDialog* dialog) const {
  driver = std::make_unique<RealDialogDriver>(dialog, typed);
  driver->StartOnce(300);
  return kShowRealDialog;
}

void SendCommand(wxWindow* target, wxEventType type, int id, int intValue, const wxString& text) {
  wxCommandEvent event(type, id);
  event.SetEventObject(target);
  event.SetInt(intValue);
  event.SetString(text);
  target->GetEventHandler()->ProcessEvent(event);
}

void SendMenu(wxWindow* frame, int id) { SendCommand(frame, wxEVT_MENU, id); }

void ClickButton(wxWindow* parent, int id) {
  wxWindow* button = parent->FindWindow(id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

bool PressKeys(wxWindow* top, const std::vector<std::string>& keys, const std::function<bool()>& done) {
  std::vector<std::string> args{"search", "--sync", "--onlyvisible", "--pid", std::to_string(getpid()),
                                "--name", "^" + top->GetLabel().ToStdString(wxConvUTF8) + "$",
                                "windowfocus", "--sync", "key"};
  args.insert(args.end(), keys.begin(), keys.end());
  if (!RunXdotool(args)) return false;
  wxStopWatch clock;
  while (!done()) {
    if (clock.Time() > 5000) return false;
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  return true;
}

void ProcessIdle(wxWindow* top) {
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  top->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

ForeignInstance::ForeignInstance(const std::string& program)
    : lock((InstanceLockFolder() + "/" + program + "-" + wxGetUserId()).ToStdString()) {
  {
    std::ofstream file(lock, std::ios::binary);
    file << getppid() << '\0';
  }
  ::chmod(lock.c_str(), 0600);
}

ForeignInstance::~ForeignInstance() { std::remove(lock.c_str()); }

}  // namespace zubtest
