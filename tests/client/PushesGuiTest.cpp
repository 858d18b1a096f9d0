// The window's synchronisation with its service and the server's pushes as the window shows them.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <thread>

#include "client/NotifyListener.h"
#include "client/PanelFilter.h"
#include "tests/client/PlayerGuiFixture.h"

namespace zubtest {
namespace {

using namespace std::chrono_literals;

class PushesGuiTest : public PlayerGuiTest {
protected:
  // Pushes as zubStation does to the window's listener (Port + 1), and waits for the
  // acknowledgement.
  void Push(const std::string& bytes) {
    const int port = frame->connectionSettings.Port + 1;
    for (int i = 0; i < 3000 && frame->notifyListener->ListeningPort() != port; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(PushTo(port, kStationPassword, "kitchen", bytes).ack, 0);
  }
  // Runs the GUI thread's events until done holds (or 30 s passed).
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  // Waits, without running the GUI thread's events, until the updater has handed a batch over.
  bool UntilHandedOver() {
    for (int i = 0; i < 3000 && !wxTheApp->HasPendingEvents(); ++i) std::this_thread::sleep_for(10ms);
    return wxTheApp->HasPendingEvents();
  }
  std::string TimerLabel() const { return Item(ID_MENU_TIMER)->GetItemLabelText().ToStdString(); }
};

TEST_F(PushesGuiTest, TheWindowShowsTheServicesStateAfterASynchronisation) {
  OpenReply open;
  open.state.files = Songs(3);
  open.state.queue = {{"queued.mp3", 42}};
  open.state.presets = {{"Best", "*best*"}, {"Rock", "*rock*"}};
  open.state.selectedPreset = -1;  // the first preset
  open.state.playerState = PLAYER_PAUSED;
  open.state.autoFillWord = 7;  // auto fill off: the stored threshold stays
  open.state.random = 1;
  open.state.repeat = 1;
  open.state.timerMinutes = 20;
  open.state.minutesLeft = 13;
  Start(open);

  EXPECT_EQ(Rows(frame->databaseList), (std::vector<std::string>{"song0.mp3", "song1.mp3", "song2.mp3"}));
  EXPECT_EQ(frame->databaseList->GetItemData(2), 102);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{"queued.mp3"});
  EXPECT_EQ(frame->playlist->GetItemData(0), 42);
  EXPECT_EQ(frame->filterPanel->PresetChoice()->GetSelection(), 0);
  EXPECT_EQ(frame->filterPanel->Name()->GetValue(), "*best*");
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  EXPECT_TRUE(Pressed(ID_TOOL_PAUSE));
  EXPECT_FALSE(Pressed(ID_TOOL_AUTO_FILL));
  EXPECT_TRUE(Pressed(ID_TOOL_AUTO_FILL_SHUFFLE));
  EXPECT_FALSE(Item(ID_MENU_REPEAT)->IsEnabled());
  EXPECT_EQ(frame->connectionSettings.AutoFillThreshold, 10);
  EXPECT_EQ(frame->connectionSettings.Timer, 20);
  EXPECT_EQ(TimerLabel(), "Timer (13 min.)");

  // With "All Files" checked a reconnect asks for every file (-1), and the box is unchecked after.
  frame->filterPanel->SetAllFiles(true);
  open.state.autoFillWord = static_cast<int32_t>(AUTO_FILL_FLAG | 4);
  station.Script({FakeStation::Answer::Reply(open.Bytes())});
  Mark();
  SendMenu(frame, ID_MENU_RECONNECT);
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].bytes.substr(0, 4), Int(-1));
  EXPECT_FALSE(frame->filterPanel->AllFiles()->GetValue());
  EXPECT_TRUE(Pressed(ID_TOOL_AUTO_FILL));
  EXPECT_EQ(frame->connectionSettings.AutoFillThreshold, 4);
}

TEST_F(PushesGuiTest, HeadRemovalsThenEntriesChangeThePlaylistAndItsSelection) {
  OpenReply open;
  open.state.queue = Songs(4);
  Start(open);
  Select(frame->playlist, {2});
  frame->SyncSelection(frame->playlist);

  Push(Int(NOTIFY_HEAD_REMOVED) + Int(2));
  Push(Int(NOTIFY_ENTRIES_ADDED) + Int(2) + Str("new1.mp3") + Int(7) + Str("new2.mp3") + Int(8));
  ASSERT_TRUE(Until([&] { return frame->playlist->GetItemCount() == 4 && Rows(frame->playlist)[0] == "song2.mp3"; }));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"song2.mp3", "song3.mp3", "new1.mp3", "new2.mp3"}));
  EXPECT_EQ(frame->playlist->GetItemData(3), 8);
  EXPECT_EQ(SelectionRows(frame->playlistSelection), std::vector<long>{0});

  // More removals than rows empty the list and no more.
  Push(Int(NOTIFY_HEAD_REMOVED) + Int(9));
  ASSERT_TRUE(Until([&] { return frame->playlist->GetItemCount() == 0; }));
  Push(Int(NOTIFY_ENTRIES_ADDED) + Int(1) + Str("after.mp3") + Int(1));
  ASSERT_TRUE(Until([&] { return frame->playlist->GetItemCount() == 1; }));
}

// The server's queue holds every change it pushed before: a synchronisation shows it as it is,
// and what was pushed before (handed to the window or still queued) is not applied on top.
TEST_F(PushesGuiTest, ASynchronisationDropsThePushesThatCameBeforeIt) {
  OpenReply open;
  open.state.queue = Songs(4);
  Start(open);
  wxTheApp->ProcessPendingEvents();

  Push(Int(NOTIFY_HEAD_REMOVED) + Int(1));
  ASSERT_TRUE(UntilHandedOver());
  Push(Int(NOTIFY_ENTRIES_ADDED) + Int(1) + Str("added.mp3") + Int(9));
  OpenReply now;  // the head is gone and the entry added, on the server
  now.state.queue = {Songs(4)[1], Songs(4)[2], Songs(4)[3], {"added.mp3", 9}};
  station.Script({FakeStation::Answer::Reply(now.Bytes())});
  SendMenu(frame, ID_MENU_RECONNECT);
  const std::vector<std::string> shown{"song1.mp3", "song2.mp3", "song3.mp3", "added.mp3"};
  EXPECT_EQ(Rows(frame->playlist), shown);

  // A push after the synchronisation counts; it shows once everything before it has been run.
  Push(Int(NOTIFY_ENTRIES_ADDED) + Int(1) + Str("later.mp3") + Int(10));
  ASSERT_TRUE(Until([&] { return frame->playlist->GetItemCount() != 4; }));
  EXPECT_EQ(Rows(frame->playlist),
            (std::vector<std::string>{"song1.mp3", "song2.mp3", "song3.mp3", "added.mp3", "later.mp3"}));
}

TEST_F(PushesGuiTest, PlayerPushesShowInTheToolsAndTheFileMenu) {
  OpenReply open;
  open.state.playerState = PLAYER_PLAYING;
  open.state.autoFillWord = static_cast<int32_t>(AUTO_FILL_FLAG | 10);
  open.state.repeat = 1;
  Start(open);
  ASSERT_TRUE(Pressed(ID_TOOL_PLAY));
  ASSERT_TRUE(Item(ID_MENU_REPEAT)->IsChecked());

  const struct {
    int32_t minutes;
    const char* label;
    bool checked;
    int32_t kept;
  } timers[] = {{45, "Timer (45 min.)", true, 45}, {-3, "Timer (0 min.)", true, 0},
                {NO_TIMER_MINUTES, "Timer", false, NO_TIMER_MINUTES}};
  for (const auto& t : timers) {
    Push(Int(NOTIFY_MINUTES_LEFT) + Int(t.minutes));
    ASSERT_TRUE(Until([&] { return TimerLabel() == t.label; })) << t.minutes;
    EXPECT_EQ(Item(ID_MENU_TIMER)->IsChecked(), t.checked) << t.minutes;
    EXPECT_EQ(frame->minutesLeft, t.kept);
  }

  Push(Int(NOTIFY_STOPPED));
  ASSERT_TRUE(Until([&] { return !Pressed(ID_TOOL_PLAY); }));
  EXPECT_FALSE(Pressed(ID_TOOL_PAUSE));
  EXPECT_EQ(frame->playerState, PLAYER_STOPPED);

  Push(Int(NOTIFY_AUTO_FILL_OFF));
  ASSERT_TRUE(Until([&] { return !Pressed(ID_TOOL_AUTO_FILL); }));
  EXPECT_FALSE(Item(ID_MENU_REPEAT)->IsChecked());
  EXPECT_FALSE(Item(ID_MENU_REPEAT)->IsEnabled());
}

}  // namespace
}  // namespace zubtest
