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
#include "gui/TextConvert.h"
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

// GTK's own calls on the chooser behind a wx dialog, found at run time in the toolkit wx uses.
template <class Function>
Function Gtk(const char* name) {
  const auto function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
  EXPECT_NE(function, nullptr) << name;
  return function;
}

// A text the chooser behind dialog hands over through the GTK call named, freed after.
std::string AskChooser(const wxDialog* dialog, const char* call) {
  char* text = Gtk<char* (*)(void*)>(call)(dialog->GetHandle());
  if (!text) return std::string();
  const std::string bytes(text);
  Gtk<void (*)(void*)>("g_free")(text);
  return bytes;
}
// What GTK's chooser holds as the pick, and the folder it shows: the file system's bytes.
std::string ChooserFileName(const wxDialog* dialog) { return AskChooser(dialog, "gtk_file_chooser_get_filename"); }
std::string ChooserFolder(const wxDialog* dialog) { return AskChooser(dialog, "gtk_file_chooser_get_current_folder"); }

// wx drops a name that is not UTF-8: such a pick goes to GTK as its bytes, as a person's click on
// it in the chooser's list leaves it.
bool IsUtf8Path(const std::string& path) { return path.empty() || !wxString::FromUTF8(path).empty(); }

// The chooser's list of files as GTK shows it: its rows, in the tree view one of whose columns
// holds each row's file. GTK's own calls, as above.
struct TreeIter {
  int stamp;
  void* data[3];
};

// The column of model that holds files; -1 when none does.
int FileColumn(void* model) {
  const size_t fileType = Gtk<size_t (*)()>("g_file_get_type")();
  const int columns = Gtk<int (*)(void*)>("gtk_tree_model_get_n_columns")(model);
  for (int c = 0; c < columns; ++c)
    if (Gtk<size_t (*)(void*, int)>("gtk_tree_model_get_column_type")(model, c) == fileType) return c;
  return -1;
}

void FindFileList(void* widget, void* found) {
  void*& list = *static_cast<void**>(found);
  if (list) return;
  const auto isA = Gtk<int (*)(void*, size_t)>("g_type_check_instance_is_a");
  if (isA(widget, Gtk<size_t (*)()>("gtk_tree_view_get_type")())) {
    void* model = Gtk<void* (*)(void*)>("gtk_tree_view_get_model")(widget);
    if (model && FileColumn(model) >= 0) list = widget;
    return;
  }
  if (isA(widget, Gtk<size_t (*)()>("gtk_container_get_type")()))
    Gtk<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall")(widget, FindFileList, found);
}

// Sets the list's cursor on the row of path, as a click on it does; false while no row shows it.
bool ClickFileRow(const wxDialog* dialog, const std::string& path) {
  void* list = nullptr;
  FindFileList(dialog->GetHandle(), &list);
  void* model = list ? Gtk<void* (*)(void*)>("gtk_tree_view_get_model")(list) : nullptr;
  if (!model) return false;
  const int column = FileColumn(model);
  TreeIter row{};
  for (bool more = Gtk<int (*)(void*, TreeIter*)>("gtk_tree_model_get_iter_first")(model, &row); more;
       more = Gtk<int (*)(void*, TreeIter*)>("gtk_tree_model_iter_next")(model, &row)) {
    void* file = nullptr;
    Gtk<void (*)(void*, TreeIter*, ...)>("gtk_tree_model_get")(model, &row, column, &file, -1);
    if (!file) continue;
    char* name = Gtk<char* (*)(void*)>("g_file_get_path")(file);
    const bool found = name && path == name;
    Gtk<void (*)(void*)>("g_free")(name);
    Gtk<void (*)(void*)>("g_object_unref")(file);
    if (!found) continue;
    void* treePath = Gtk<void* (*)(void*, TreeIter*)>("gtk_tree_model_get_path")(model, &row);
    Gtk<void (*)(void*, void*, void*, int)>("gtk_tree_view_set_cursor")(list, treePath, nullptr, 0);
    Gtk<void (*)(void*)>("gtk_tree_path_free")(treePath);
    return true;
  }
  return false;
}

// The name GTK shows for path and matches the dialog's filters against.
std::string ShownName(const std::string& path) {
  void* file = Gtk<void* (*)(const char*)>("g_file_new_for_path")(path.c_str());
  void* info = Gtk<void* (*)(void*, const char*, int, void*, void*)>("g_file_query_info")(
      file, "standard::display-name", 0, nullptr, nullptr);
  const std::string shown = info ? Gtk<const char* (*)(void*)>("g_file_info_get_display_name")(info) : "";
  if (info) Gtk<void (*)(void*)>("g_object_unref")(info);
  Gtk<void (*)(void*)>("g_object_unref")(file);
  return shown;
}

// Of the filters the chooser offers, the first that shows path, as GTK's list tests it (by the
// shown name, for patterns); null when none does.
void* FilterShowing(const wxDialog* dialog, const std::string& path) {
  struct {
    int contains;
    const char* filename;
    const char* uri;
    const char* displayName;
    const char* mimeType;
  } info{1 | 4, path.c_str(), nullptr, nullptr, nullptr};  // a file name and a shown name
  const std::string shown = ShownName(path);
  info.displayName = shown.c_str();
  struct List {
    void* data;
    List* next;
  };
  List* filters = Gtk<List* (*)(void*)>("gtk_file_chooser_list_filters")(dialog->GetHandle());
  void* showing = nullptr;
  for (List* f = filters; f && !showing; f = f->next)
    if (Gtk<int (*)(void*, const void*)>("gtk_file_filter_filter")(f->data, &info)) showing = f->data;
  Gtk<void (*)(List*)>("g_slist_free")(filters);
  return showing;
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

// Runs a test's steps once the real dialog's modal loop runs.
class ModalLoopDriver : public wxTimer {
public:
  ModalLoopDriver(wxDialog* dialog, std::function<void()> drive) : dialog(dialog), drive(std::move(drive)) {}
  void Notify() override {
    drive();
    if (dialog->IsModal()) {
      ADD_FAILURE() << "the dialog was left open";
      dialog->EndModal(wxID_CANCEL);
    }
  }

private:
  wxDialog* dialog;
  std::function<void()> drive;
};

std::unique_ptr<ModalLoopDriver> loopDriver;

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
    loopDriver.reset();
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
  if (!IsUtf8Path(path)) return PickBytes(dialog);
  // Before a choice GTK shows the start folder; without one, the current folder.
  wxString start = dialog->GetDirectory();
  if (start.empty()) start = wxGetCwd();
  wxFileName wanted(wxString::FromUTF8(path));
  wanted.MakeAbsolute(start);

  dialog->Show();
  CheckStart(dialog);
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

ExpectFileDialog::ExpectFileDialog(const std::string& path, const std::string& startFolder,
                                   std::optional<std::string> offeredName)
    : path(path), answer(wxID_OK), startFolder(startFolder), offeredName(std::move(offeredName)) {}

void ExpectFileDialog::CheckStart(wxFileDialog* dialog) const {
  if (!startFolder) return;
  // GTK tells its folder once the chooser shows.
  EXPECT_TRUE(RunGtkUntil([&] { return ChooserFolder(dialog) == *startFolder; }, 2000))
      << "the chooser started in " << ChooserFolder(dialog) << ", not in " << *startFolder;
  if (offeredName) {
    EXPECT_EQ(AskChooser(dialog, "gtk_file_chooser_get_current_name"), *offeredName) << "the name offered";
  }
}

int ExpectFileDialog::PickBytes(wxFileDialog* dialog) const {
  EXPECT_EQ(path.front(), '/') << "a name that is not UTF-8 is picked by its whole path";
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  dialog->Show();
  CheckStart(dialog);
  if (dialog->HasFlag(wxFD_SAVE)) {
    // Only the folder is picked; the name is typed, and typed text is UTF-8.
    EXPECT_TRUE(IsUtf8Path(path.substr(slash + 1))) << "no one types a name that is not UTF-8";
    Gtk<int (*)(void*, const char*)>("gtk_file_chooser_set_current_folder")(dialog->GetHandle(), folder.c_str());
    Gtk<void (*)(void*, const char*)>("gtk_file_chooser_set_current_name")(dialog->GetHandle(),
                                                                          path.c_str() + slash + 1);
  } else {
    // The folder is opened, a filter that shows the file chosen, and its row clicked.
    Gtk<int (*)(void*, const char*)>("gtk_file_chooser_set_current_folder")(dialog->GetHandle(), folder.c_str());
    void* filter = FilterShowing(dialog, path);
    if (!filter) {
      ADD_FAILURE() << "no filter of the dialog shows " << path << " (GTK shows it as \"" << ShownName(path)
                    << "\"): no one can pick it";
      dialog->Hide();
      return wxID_CANCEL;
    }
    Gtk<void (*)(void*, void*)>("gtk_file_chooser_set_filter")(dialog->GetHandle(), filter);
    EXPECT_TRUE(RunGtkUntil([&] { return ClickFileRow(dialog, path); }, 5000))
        << "the chooser's list never showed " << path;
  }
  EXPECT_TRUE(RunGtkUntil([&] { return ChooserFileName(dialog) == path; }, 5000))
      << "GTK did not take " << path << "; it has " << ChooserFileName(dialog);
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(dialog);
  dialog->HandleWindowEvent(ok);
  dialog->Hide();
  if (then) then();
  return wxID_OK;
}

wxString ExpectFileDialog::GetDefaultDescription() const {
  return "file dialog choosing " + ToWx(path);
}

int ExpectDirDialog::OnInvoked(wxDirDialog* dialog) const {
  dialog->Show();
  if (!start.empty()) {
    // GTK tells its folder once the chooser shows.
    EXPECT_TRUE(RunGtkUntil([&] { return ChooserFolder(dialog) == start; }, 2000))
        << "the chooser started in " << ChooserFolder(dialog) << ", not in " << start;
  }
  // The folder as a person's pick leaves it: GTK holds its bytes, whatever they are.
  Gtk<int (*)(void*, const char*)>("gtk_file_chooser_set_current_folder")(dialog->GetHandle(), path.c_str());
  EXPECT_TRUE(RunGtkUntil([&] { return ChooserFileName(dialog) == path; }, 2000))
      << "the directory chooser did not take " << path << "; it has " << ChooserFileName(dialog);
  // The chooser's own accept (GTK_RESPONSE_ACCEPT).
  Gtk<void (*)(void*, int)>("gtk_dialog_response")(dialog->GetHandle(), -3);
  if (IsUtf8Path(path)) {
    EXPECT_EQ(dialog->GetPath(), wxString::FromUTF8(path));
  }
  dialog->Hide();
  return wxID_OK;
}

wxString ExpectDirDialog::GetDefaultDescription() const {
  return "directory dialog choosing " + ToWx(path);
}

int TypeIntoFileDialog::OnInvoked(wxFileDialog* dialog) const {
  driver = std::make_unique<RealDialogDriver>(dialog, typed);
  driver->StartOnce(300);
  return kShowRealDialog;
}

int RunDialogForReal(wxDialog* dialog, std::function<void()> drive) {
  loopDriver = std::make_unique<ModalLoopDriver>(dialog, std::move(drive));
  loopDriver->StartOnce(1);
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

namespace {
// Runs the events until done() holds; false when it did not within 5 s.
bool RunEventsUntil(const std::function<bool()>& done) {
  wxStopWatch clock;
  while (!done()) {
    if (clock.Time() > 5000) return false;
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  return true;
}
}  // namespace

bool PressKeys(wxWindow* top, const std::vector<std::string>& keys, const std::function<bool()>& done) {
  std::vector<std::string> args{"search", "--sync", "--onlyvisible", "--pid", std::to_string(getpid()),
                                "--name", "^" + top->GetLabel().ToStdString(wxConvUTF8) + "$",
                                "windowfocus", "--sync", "key"};
  args.insert(args.end(), keys.begin(), keys.end());
  return RunXdotool(args) && RunEventsUntil(done);
}

bool WaitUntilShown(wxWindow* top) {
  // GDK_WINDOW_STATE_WITHDRAWN goes with the server's map notice; the size follows its
  // configure notices.
  constexpr int kWithdrawn = 1;
  return RunEventsUntil([top] {
    void* window = Gtk<void* (*)(void*)>("gtk_widget_get_window")(top->GetHandle());
    return window && !(Gtk<int (*)(void*)>("gdk_window_get_state")(window) & kWithdrawn) &&
           Gtk<int (*)(void*)>("gdk_window_get_width")(window) == top->GetSize().x &&
           Gtk<int (*)(void*)>("gdk_window_get_height")(window) == top->GetSize().y;
  });
}

bool ClickAt(wxWindow* window, const wxPoint& point, const std::vector<std::string>& held,
             const std::function<bool()>& done) {
  // A person clicks what the window shows once it was idle: its idle work (the layout of a list
  // that changed, say) is done.
  wxTheApp->ProcessIdle();
  const wxPoint screen = window->ClientToScreen(point);
  std::vector<std::string> args{"mousemove", "--sync", std::to_string(screen.x), std::to_string(screen.y)};
  for (const std::string& key : held) args.insert(args.end(), {"keydown", key});
  args.insert(args.end(), {"click", "1"});
  for (auto key = held.rbegin(); key != held.rend(); ++key) args.insert(args.end(), {"keyup", *key});
  return RunXdotool(args) && RunEventsUntil(done);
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
