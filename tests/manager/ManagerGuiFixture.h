#pragma once
// A main window under test and the files it works on.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "core/mp3DataBase.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/EventLoopWatch.h"
#include "manager/WinAudioPlayerNotificationAdapter.h"
#include "platform/Settings.h"
#include "tests/manager/MpvTestSupport.h"
#include "tests/manager/TestDatabase.h"
#include "tests/guitest/GuiTest.h"
#include "tests/support/FileRights.h"
#include "tests/support/TestProcess.h"

namespace zubtest {

class TestFrame : public MainFrame {
public:
  TestFrame() : MainFrame(nullptr, wxID_ANY, "zubManager") {}
  bool readOnly = false;
  int duplicatesResult = -1;  // -1: the real dialog runs
  std::vector<std::string> playerCommand;  // set before LoadSettings: another player program
  int songEnds = 0;                        // ends of songs the player reported
  int duplicatesRuns = 0;
  std::vector<std::string> chooserAnswers;  // next answers of the directory chooser; "" cancels
  std::vector<std::string> chooserStarts;   // where each chooser started
  bool realChooser = false;                 // the real GTK chooser runs instead

  bool ChooseDirectory(wxWindow* parent, const wxString& message, const std::string& start,
                       std::string& chosen) override {
    chooserMessages.push_back(message);
    if (realChooser) {
      chooserStarts.push_back(start);
      return MainFrame::ChooseDirectory(parent, message, start, chosen);
    }
    return ChooseSearchDirectory(parent, start, chosen);
  }
  std::vector<wxString> chooserMessages;
  bool ChooseSearchDirectory(wxWindow* parent, const std::string& start, std::string& chosen) override {
    chooserStarts.push_back(start);
    if (realChooser) return MainFrame::ChooseSearchDirectory(parent, start, chosen);
    if (chooserAnswers.empty()) return false;
    const std::string answer = chooserAnswers.front();
    chooserAnswers.erase(chooserAnswers.begin());
    if (answer.empty()) return false;
    chosen = answer;
    return true;
  }

protected:
  // The real preview player, with mpv kept quiet.
  std::unique_ptr<Player> CreatePlayer() override {
    std::vector<std::string> command = playerCommand;
    if (command.empty()) {
      command = WinAudioPlayer::DefaultCommand();
      for (const std::string& option : QuietMpvOptions()) command.push_back(option);
    }
    return std::make_unique<WinAudioPlayer>(new CountingAdapter(this), WatchInEventLoop, command);
  }
  // The frame's own adapter, counting the ends of songs it hands on.
  struct CountingAdapter : WinAudioPlayerNotificationAdapter {
    explicit CountingAdapter(TestFrame* frame)
        : WinAudioPlayerNotificationAdapter(frame), frame(frame) {}
    void OnSongFinished() override {
      ++frame->songEnds;
      WinAudioPlayerNotificationAdapter::OnSongFinished();
    }
    TestFrame* frame;
  };
  bool CanWriteDatabase(const std::string& path) override {
    return !readOnly && MainFrame::CanWriteDatabase(path);
  }
  // The real dialog, unless a test gives its answer.
  int RunDuplicatesDialog() override {
    // Done rescans: a test that fails to resolve the names must not loop for ever.
    if (++duplicatesRuns > 5) {
      ADD_FAILURE() << "Re-Sync keeps finding duplicate names";
      return 0;
    }
    return duplicatesResult < 0 ? MainFrame::RunDuplicatesDialog() : duplicatesResult;
  }
};

class ManagerGuiTest : public ::testing::Test {
protected:
  ManagerGuiTest()
      : config("XDG_CONFIG_HOME", dir.File("config")),
        machine("ZUB_MACHINE_CONFIG_DIR", dir.File("machine")) {}

  void TearDown() override {
    if (frame) {
      frame->modified = false;
      frame->Destroy();
    }
    wxTheApp->ProcessIdle();
  }

  // A frame started without a stored database: the note box shows.
  void StartEmpty() {
    frame = new TestFrame;
    frame->Show();
    wxTEST_DIALOG(frame->LoadSettings(), ExpectMessage("No database in use.", wxOK, "Note"));
    Idle();
  }

  // A frame started with the stored Database value set to path.
  void StartWith(const std::string& path, bool readOnly = false) {
    {
      Settings settings("zubManager");
      settings.Write("Database", path);
      settings.Flush();
    }
    frame = new TestFrame;
    frame->readOnly = readOnly;
    frame->Show();
    if (readOnly) {
      wxTEST_DIALOG(frame->LoadSettings(), ExpectMessage("No write permissions", wxOK, "Note"));
    } else {
      frame->LoadSettings();
    }
    Idle();
  }

  void Idle() { ProcessIdle(frame); }
  // Runs the event loop's sources (the player's channel among them) until done() or the time is
  // up.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      wxTheApp->Yield(true);
      Idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The window drawn at the screen's top left in the size of a first start, where a person's
  // pointer (xdotool) reaches its controls.
  bool PlaceForThePointer() {
    const wxRect wanted(0, 0, 800, 600);
    frame->SetSize(wanted);
    frame->Raise();
    return WaitUntilShown(frame);
  }
  bool FrameGone() const { return !frame || wxTheApp->IsScheduledForDestruction(frame.get()); }

  // A folder of empty media files.
  std::string MakeMusic(const std::vector<std::string>& names, const std::string& folder = "music") {
    const std::string path = dir.File(folder);
    std::filesystem::create_directories(path);
    for (const std::string& name : names) std::ofstream(path + "/" + name) << name;
    return path;
  }

  // A database over the music folder with the test categories; entries give tags by name.
  std::string MakeDatabase(const std::vector<FileEntry>& entries, const std::string& name = "db.zubdb",
                           const std::string& folder = "music") {
    std::vector<std::string> names;
    for (const FileEntry& s : entries) names.push_back(s.name);
    const std::string music = MakeMusic(names, folder);
    const std::string path = dir.File(name);
    mp3DataBase db(path);
    AddTestCategories(db);
    db.searchPaths->Insert(new std::string(music));
    db.Rescan(false);
    for (const FileEntry& s : entries) {
      Cmp3Tag* tag = FindTag(db, s.name);
      tag->rating = s.rating;
      for (const auto& [mainId, mask] : s.categories) tag->categories.SetSubMask(mainId, mask);
    }
    db.Save();
    return path;
  }

  // A folder that every user may write, as a shared music folder is, below the test's folder.
  std::string SharedFolder() {
    const std::string shared = dir.File("shared");
    std::filesystem::create_directories(shared);
    EXPECT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // open to the other user on the way
    EXPECT_EQ(::chmod(shared.c_str(), 0777), 0);
    return shared;
  }
  // A symbolic link at `at` to `to`, made by another user (test run as root) or by the tester.
  static void MakeLink(const std::string& to, const std::string& at, bool byAnotherUser) {
    if (!byAnotherUser) {
      std::filesystem::create_symlink(to, at);
      return;
    }
    ASSERT_EQ(RunProgram(AsAnotherUser({"ln", "-s", "--", to, at})), 0) << at;
    struct stat link;
    ASSERT_EQ(::lstat(at.c_str(), &link), 0);
    ASSERT_NE(link.st_uid, ::geteuid()) << "the link is the tester's own";
  }

  std::string StoredDatabaseSetting() const {
    const Settings settings("zubManager");
    return settings.ReadString("Database", "<absent>");
  }

  wxListCtrl* List() const { return static_cast<wxListCtrl*>(frame->FindWindow(ID_FILE_LIST)); }
  wxTextCtrl* Wildcard() const { return static_cast<wxTextCtrl*>(frame->FindWindow(ID_NAME_WILDCARD)); }
  wxComboBox* Presets() const { return static_cast<wxComboBox*>(frame->FindWindow(ID_PRESET_COMBO)); }
  wxChoice* Rating() const { return static_cast<wxChoice*>(frame->FindWindow(ID_RATING_CHOICE)); }
  wxNotebook* Notebook() const { return static_cast<wxNotebook*>(frame->FindWindow(ID_CATEGORY_NOTEBOOK)); }
  wxCheckBox* Box(int page, int position) const {
    return static_cast<wxCheckBox*>(frame->FindWindow(CategoryCheckId(page, position)));
  }
  wxString Status() const { return frame->GetStatusBar()->GetStatusText(0); }

  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (long r = 0; r < frame->GetRowCount(); ++r) names.push_back(frame->GetRowTag(r)->name);
    return names;
  }
  long RowOf(const std::string& name) const {
    for (long r = 0; r < frame->GetRowCount(); ++r)
      if (frame->GetRowTag(r)->name == name) return r;
    return -1;
  }
  // The rows the list shows selected (its own count knows only the focused row in the single
  // selection of the filter view).
  std::vector<long> HighlightedRows() const {
    std::vector<long> rows;
    for (long r = List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = List()->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      rows.push_back(r);
    return rows;
  }
  // A point of a row, x pixels into it, in the list's coordinates (for ClickAt).
  wxPoint RowPoint(long row, int x) const {
    wxRect rect;
    List()->GetItemRect(row, rect);
    return wxPoint(rect.x + x, rect.y + rect.height / 2);
  }
  void Select(const std::string& name, bool on = true) {
    const long row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    List()->SetItemState(row, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  void Click(int page, int position, bool value) {
    Box(page, position)->SetValue(value);
    SendCommand(frame, wxEVT_CHECKBOX, CategoryCheckId(page, position), value ? 1 : 0);
  }
  void ChooseRating(int rating) {
    SendCommand(frame, wxEVT_CHOICE, ID_RATING_CHOICE, rating - 1, wxString::Format("%d", rating));
  }
  void TypeWildcard(const wxString& text) { Wildcard()->SetValue(text); }

  TempFolder dir;
  ScopedEnv config;
  ScopedEnv machine;
  wxWeakRef<TestFrame> frame;
};

}  // namespace zubtest
