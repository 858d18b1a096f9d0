// The window's command handlers: what each sends, what it changes in the window, and the boxes
// of the failures.
#include <wx/listctrl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/NotifyListener.h"
#include "client/PlaylistDrop.h"
#include "tests/client/PlayerGuiFixture.h"

namespace zubtest {
namespace {

using Answer = FakeStation::Answer;

class CommandsGuiTest : public PlayerGuiTest {
protected:
  // A window over ten database files and a playlist of six.
  void StartWithLists(int32_t playerState = PLAYER_STOPPED) {
    OpenReply open;
    open.state.files = Songs(10);
    open.state.queue = Songs(6);
    open.state.playerState = playerState;
    Start(open);
  }
  // The one connection that the action makes, after the window's start.
  FakeStation::Connection One(const std::function<void()>& action) {
    Mark();
    action();
    const auto served = SinceMark(1);
    EXPECT_EQ(served.size(), 1u);
    return served.empty() ? FakeStation::Connection() : served[0];
  }
};

TEST_F(CommandsGuiTest, AddToPlaylistSendsTheSelectedRowsInRowOrderAndAppendsThem) {
  StartWithLists();
  Select(frame->databaseList, {7, 2, 9});
  const auto sent = One([&] { SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST); });
  EXPECT_EQ(sent.command, CMD_ADD_TO_PLAYLIST);
  EXPECT_EQ(sent.bytes, Int(3) + Int(102) + Int(107) + Int(109));
  const auto rows = Rows(frame->playlist);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 6, rows.end()),
            (std::vector<std::string>{"song2.mp3", "song7.mp3", "song9.mp3"}));
  EXPECT_EQ(frame->playlist->GetItemData(8), 109);
  // The database rows are deselected, and their record with them.
  EXPECT_EQ(frame->databaseList->GetSelectedItemCount(), 0);
  EXPECT_EQ(frame->databaseSelection.GetCount(), 0);
}

TEST_F(CommandsGuiTest, DeleteFromPlaylistSendsThePositionsFromTheHighest) {
  StartWithLists();
  Select(frame->playlist, {1, 4, 5});
  const auto sent = One([&] { SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST); });
  EXPECT_EQ(sent.command, CMD_DELETE_FROM_PLAYLIST);
  EXPECT_EQ(sent.bytes, Int(3) + Int(5) + Int(4) + Int(1));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"song0.mp3", "song2.mp3", "song3.mp3"}));
  EXPECT_EQ(frame->playlistSelection.GetCount(), 0);
}

TEST_F(CommandsGuiTest, WithNothingSelectedAddAndDeleteSendACountOfZero) {
  StartWithLists();
  EXPECT_EQ(One([&] { SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST); }).bytes, Int(0));
  EXPECT_EQ(One([&] { SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST); }).bytes, Int(0));
  EXPECT_EQ(frame->playlist->GetItemCount(), 6);
}

// The list sends no deselect for a row the program deletes: the record moves along, and the
// next deletion sends exactly the rows shown selected.
TEST_F(CommandsGuiTest, NoStaleRowIsSentAfterNextSongRemovedTheHead) {
  StartWithLists(PLAYER_PAUSED);
  Select(frame->playlist, {3, 5});
  const auto next = One([&] { SendMenu(frame, ID_TOOL_NEXT_SONG); });
  EXPECT_EQ(next.command, CMD_DELETE_FROM_PLAYLIST);
  EXPECT_EQ(next.bytes, Int(1) + Int(0));
  EXPECT_EQ(Rows(frame->playlist).front(), "song1.mp3");
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{2, 4}));
  // A paused player plays the next song.
  EXPECT_EQ(frame->playerState, PLAYER_PLAYING);
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  EXPECT_FALSE(Pressed(ID_TOOL_PAUSE));

  const auto removed = One([&] { SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST); });
  EXPECT_EQ(removed.bytes, Int(2) + Int(4) + Int(2));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"song1.mp3", "song2.mp3", "song4.mp3"}));
}

TEST_F(CommandsGuiTest, NextSongWithAnEmptyPlaylistStillSendsTheDeletion) {
  Start(OpenReply());
  EXPECT_EQ(One([&] { SendMenu(frame, ID_TOOL_NEXT_SONG); }).bytes, Int(1) + Int(0));
  EXPECT_EQ(frame->playlist->GetItemCount(), 0);
}

TEST_F(CommandsGuiTest, PlayerToolsSendAndShowTheState) {
  Start(OpenReply());
  EXPECT_EQ(One([&] { SendMenu(frame, ID_TOOL_PLAY); }).bytes, Int(PLAYER_PLAYING));
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  // Play while playing is sent too (the server ignores it) and leaves Play pressed, even though
  // a click released it.
  frame->toolBar->ToggleTool(ID_TOOL_PLAY, false);
  EXPECT_EQ(One([&] { SendMenu(frame, ID_TOOL_PLAY); }).bytes, Int(PLAYER_PLAYING));
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  EXPECT_EQ(One([&] { SendMenu(frame, ID_TOOL_PAUSE); }).bytes, Int(PLAYER_PAUSED));
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  EXPECT_TRUE(Pressed(ID_TOOL_PAUSE));
  const auto stop = One([&] { SendMenu(frame, ID_TOOL_STOP); });
  EXPECT_EQ(stop.command, CMD_SET_PLAYER_STATUS);
  EXPECT_EQ(stop.bytes, Int(PLAYER_STOPPED));
  EXPECT_FALSE(Pressed(ID_TOOL_PLAY));
  EXPECT_FALSE(Pressed(ID_TOOL_PAUSE));

  // Pause while stopped sends nothing and leaves Pause released, even though a click toggled it.
  Mark();
  frame->toolBar->ToggleTool(ID_TOOL_PAUSE, true);
  SendMenu(frame, ID_TOOL_PAUSE);
  EXPECT_FALSE(Pressed(ID_TOOL_PAUSE));

  const auto fill = One([&] { SendMenu(frame, ID_TOOL_AUTO_FILL); });
  EXPECT_EQ(fill.command, CMD_SET_AUTO_FILL);
  EXPECT_EQ(fill.bytes, Int(static_cast<int32_t>(AUTO_FILL_FLAG | 10)));
  EXPECT_TRUE(Pressed(ID_TOOL_AUTO_FILL));
  EXPECT_TRUE(Item(ID_MENU_REPEAT)->IsEnabled());
  const auto shuffle = One([&] { SendMenu(frame, ID_TOOL_AUTO_FILL_SHUFFLE); });
  EXPECT_EQ(shuffle.command, CMD_SET_SHUFFLE);
  EXPECT_EQ(shuffle.bytes, Int(1));
  EXPECT_TRUE(Item(ID_MENU_REPEAT)->IsChecked());
  EXPECT_FALSE(Item(ID_MENU_REPEAT)->IsEnabled());
}

TEST_F(CommandsGuiTest, TimerAndRepeatSendTheirValues) {
  Start(OpenReply());
  Mark();
  wxTEST_DIALOG(SendCommand(frame, wxEVT_MENU, ID_MENU_TIMER, 1),
                ExpectMessage("Shutdown when timer ends or playlist is empty?", wxCANCEL, "Question"));
  EXPECT_FALSE(Item(ID_MENU_TIMER)->IsChecked());
  EXPECT_EQ(station.Served().size(), marked);

  FakeStation::Connection sent;
  wxTEST_DIALOG(sent = One([&] { SendCommand(frame, wxEVT_MENU, ID_MENU_TIMER, 1); }),
                ExpectMessage("Shutdown when timer ends or playlist is empty?", wxYES, "Question"));
  EXPECT_EQ(sent.command, CMD_SET_TIMER_MODE);
  EXPECT_EQ(sent.bytes, Int(TIMER_SHUTDOWN));
  wxTEST_DIALOG(sent = One([&] { SendCommand(frame, wxEVT_MENU, ID_MENU_TIMER, 1); }),
                ExpectMessage("Shutdown when timer ends", wxNO));
  EXPECT_EQ(sent.bytes, Int(TIMER_STOP));
  EXPECT_EQ(One([&] { SendCommand(frame, wxEVT_MENU, ID_MENU_TIMER, 0); }).bytes, Int(TIMER_OFF));

  sent = One([&] { SendCommand(frame, wxEVT_MENU, ID_MENU_REPEAT, 1); });
  EXPECT_EQ(sent.command, CMD_SET_REPEAT);
  EXPECT_EQ(sent.bytes, Int(1));
  EXPECT_TRUE(frame->repeat);
}

TEST_F(CommandsGuiTest, ShutdownMachineAsksFirst) {
  Start(OpenReply());
  Mark();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SHUTDOWN_MACHINE),
                ExpectMessage("Do you really want to shutdown the server now?", wxNO, "Note"));
  EXPECT_EQ(station.Served().size(), marked);
  FakeStation::Connection sent;
  wxTEST_DIALOG(sent = One([&] { SendMenu(frame, ID_MENU_SHUTDOWN_MACHINE); }),
                ExpectMessage("Do you really want to shutdown the server now?", wxYES, "Note"));
  EXPECT_EQ(sent.command, CMD_SHUTDOWN_MACHINE);
  EXPECT_EQ(sent.bytes, "");
}

TEST_F(CommandsGuiTest, WithTheServerDownEverySenderSaysSoAndLocalChangesStay) {
  int down = 0;
  {
    Socket freed;
    ASSERT_TRUE(ListenTcp(0, &freed));
    down = LocalPort(freed.Fd());
  }
  StoreConnection(kStationPassword, down);
  MyFrame* created = nullptr;
  wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                ExpectMessage("Error: Can not connect to server!", wxOK, "Error"));
  frame = created;
  wxTEST_DIALOG(SendMenu(frame, ID_TOOL_PLAY), ExpectMessage("Error: Can not connect to server!", wxOK, "Error"));
  EXPECT_EQ(frame->playerState, PLAYER_PLAYING);
  EXPECT_TRUE(Pressed(ID_TOOL_PLAY));
  wxTEST_DIALOG(SendMenu(frame, ID_TOOL_AUTO_FILL), ExpectMessage("Error: Can not connect to server!", wxOK));
  EXPECT_TRUE(frame->autoFill);
  wxTEST_DIALOG(SendMenu(frame, ID_TOOL_NEXT_SONG), ExpectMessage("Error: Can not connect to server!", wxOK));
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RECONNECT), ExpectMessage("Error: Can not connect to server!", wxOK));
}

TEST_F(CommandsGuiTest, ARefusedPasswordOrServiceIsShown) {
  StoreConnection("wrong");
  MyFrame* created = nullptr;
  wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                ExpectMessage("Error: password authentication failed!", wxOK, "Error"));
  frame = created;
  frame->connectionSettings.Password = kStationPassword;

  station.Script({Answer::OwnedBy("den-pc")});
  wxTEST_DIALOG(SendMenu(frame, ID_TOOL_AUTO_FILL_SHUFFLE),
                ExpectMessage("Error: service in use by another client (den-pc)!", wxOK, "Error"));
}

TEST_F(CommandsGuiTest, AFailureAfterTheHandshakeShowsTheSocketCode) {
  StartWithLists();
  station.Script({Answer::HangUp(), Answer::Reply(OpenReply().Bytes())});
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESTART_SERVICE),
                ExpectMessage("Do you really want to restart the service now?", wxYES, "Note"),
                ExpectMessage("Error: server connection problem\n(socket exception code 0)", wxOK, "Error"));
  // The synchronisation that follows still runs.
  EXPECT_EQ(station.WaitFor(3).back().command, CMD_OPEN_SERVICE);
  EXPECT_EQ(frame->databaseList->GetItemCount(), 0);
}

// Closing while the server machine does not answer: the release gives up after a few seconds,
// not at the bound of every step, and shows nothing; the program (and its one-instance lock)
// is not held for half a minute.
TEST_F(CommandsGuiTest, ClosingReleasesWithoutAnyBoxWhenTheServerIsGone) {
  Start(OpenReply());
  Socket silent;  // accepts connections (the system does) but never answers
  ASSERT_TRUE(ListenTcp(0, &silent));
  frame->connectionSettings.Port = LocalPort(silent.Fd());
  const auto start = std::chrono::steady_clock::now();
  frame->Close(true);
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(frame);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The server answers a command only after a push it sends meanwhile has been acknowledged (as
// zubStation's notifier and commands take turns): the window must not hold its lock, which the
// listener takes, while it waits for the server.
TEST_F(CommandsGuiTest, APushIsServedWhileACommandWaitsForTheServer) {
  StartWithLists();
  const int pushPort = frame->connectionSettings.Port + 1;
  for (int i = 0; i < 3000 && frame->notifyListener->ListeningPort() != pushPort; ++i) wxMilliSleep(10);
  PushResult pushed;
  station.Script({Answer::Held([&] { pushed = PushTo(pushPort, kStationPassword, "kitchen", Int(NOTIFY_STOPPED)); })});
  Select(frame->databaseList, {1});
  const auto sent = One([&] { SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST); });
  EXPECT_EQ(sent.command, CMD_ADD_TO_PLAYLIST);
  EXPECT_EQ(pushed.result, AUTH_OK);
  EXPECT_EQ(pushed.ack, 0) << "the push waited for the command";
  EXPECT_EQ(frame->playlist->GetItemCount(), 7);
}

// The server keeps at most MAX_QUEUE_LENGTH entries: an addition that would pass the bound is
// refused before anything is sent, whichever way the songs are added.
TEST_F(CommandsGuiTest, AnAdditionBeyondTheQueuesBoundIsRefusedBeforeAnythingIsSent) {
  OpenReply open;
  open.state.files = Songs(3);
  open.state.queue = Songs(MAX_QUEUE_LENGTH - 1);
  Start(open);
  const std::string refused = "The playlist holds at most 10000 songs: it has 9999, so these 2 cannot be added.";
  auto selectTwo = [&] { Select(frame->databaseList, {0, 2}); };
  const struct {
    const char* name;
    std::function<void()> add;
  } ways[] = {
      {"AddToPlaylist", [&] { SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST); }},
      {"DoubleClick",
       [&] {
         wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_DATABASE_LIST);
         activated.SetEventObject(frame->databaseList);
         frame->databaseList->GetEventHandler()->ProcessEvent(activated);
       }},
      {"Drop", [&] { EXPECT_FALSE(frame->DropOnPlaylist({{"song0.mp3", -1, 100}, {"song2.mp3", -1, 102}}, -1)); }},
  };
  Mark();
  for (const auto& way : ways) {
    selectTwo();
    wxTEST_DIALOG(way.add(), ExpectMessage(refused, wxOK, "Error"));
    EXPECT_EQ(frame->playlist->GetItemCount(), MAX_QUEUE_LENGTH - 1) << way.name;
  }
  // One more fits; it is the first connection since.
  frame->databaseList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
  const auto sent = One([&] { SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST); });
  EXPECT_EQ(sent.command, CMD_ADD_TO_PLAYLIST);
  EXPECT_EQ(sent.bytes, Int(1) + Int(102));
  EXPECT_EQ(frame->playlist->GetItemCount(), MAX_QUEUE_LENGTH);
}

// More selected rows than the server's queue can hold show that the playlist is no longer the
// server's queue. The server would refuse a deletion or a move of them whole, keeping every row:
// nothing is sent, and the window shows the server's queue again, then says why.
TEST_F(CommandsGuiTest, ADeletionOrMoveOfMoreRowsThanAnyQueueHoldsShowsTheServersQueueInstead) {
  OpenReply overfull;
  overfull.state.queue = Songs(MAX_QUEUE_LENGTH + 1);
  Start(overfull);
  OpenReply server;
  server.state.queue = Songs(3);
  const std::string why = "The server's playlist holds at most 10000 songs, so the 10001 selected cannot all be in it: "
                          "nothing was sent, and the playlist was loaded again from the server.";
  std::vector<CDndPlaylistItem> dragged;
  for (const FileEntry& song : overfull.state.queue)
    dragged.push_back({song.name, static_cast<int32_t>(dragged.size()), song.id});
  const struct {
    const char* name;
    std::function<void()> act;
  } ways[] = {
      {"Delete", [&] { SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST); }},
      {"Drop", [&] { EXPECT_FALSE(frame->DropOnPlaylist(dragged, 0)); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    if (frame->playlist->GetItemCount() != MAX_QUEUE_LENGTH + 1) {
      station.Script({Answer::Reply(overfull.Bytes())});
      SendMenu(frame, ID_MENU_RECONNECT);
    }
    for (long row = 0; row < frame->playlist->GetItemCount(); ++row)
      frame->playlist->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    station.Script({Answer::Reply(server.Bytes())});
    const auto sent = One([&] { wxTEST_DIALOG(way.act(), ExpectMessage(why, wxOK, "Error")); });
    EXPECT_EQ(sent.command, CMD_OPEN_SERVICE);
    EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"song0.mp3", "song1.mp3", "song2.mp3"}));
  }
}

// zubStation was restarted and no longer has the service: the window opens it again (a new
// service, made with the window's settings) and shows its state; a command without queue
// positions is then sent once more, one with positions is not (they named the old queue).
TEST_F(CommandsGuiTest, ACommandForALostServiceOpensItAgainAndIsRepeatedUnlessItNamesPositions) {
  StartWithLists();
  OpenReply fresh;  // the service as the restarted server makes it
  fresh.hadPlayer = 0;
  fresh.state.files = Songs(10);
  fresh.state.queue = {};
  const struct {
    const char* name;
    std::function<void()> act;
    int32_t code;
    std::string bytes;  // of the repeat
    std::vector<std::string> rows;
    int pressed;  // the tool that shows what was asked for, after the repeat
    int32_t playerState = PLAYER_STOPPED;  // before the restart, as the window knew it
  } cases[] = {
      {"Play", [&] { SendMenu(frame, ID_TOOL_PLAY); }, CMD_SET_PLAYER_STATUS, Int(PLAYER_PLAYING), {}, ID_TOOL_PLAY},
      {"PlayWhilePlaying", [&] { SendMenu(frame, ID_TOOL_PLAY); }, CMD_SET_PLAYER_STATUS, Int(PLAYER_PLAYING), {},
       ID_TOOL_PLAY, PLAYER_PLAYING},
      {"AutoFill", [&] { SendMenu(frame, ID_TOOL_AUTO_FILL); }, CMD_SET_AUTO_FILL,
       Int(static_cast<int32_t>(AUTO_FILL_FLAG | 10)), {}, ID_TOOL_AUTO_FILL},
      {"Add",
       [&] {
         Select(frame->databaseList, {4});
         SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST);
       },
       CMD_ADD_TO_PLAYLIST, Int(1) + Int(104), {"song4.mp3"}, 0},
      {"Delete",
       [&] {
         Select(frame->playlist, {0});
         SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST);
       },
       CMD_DELETE_FROM_PLAYLIST, "", {}, 0},
      {"NextSong", [&] { SendMenu(frame, ID_TOOL_NEXT_SONG); }, CMD_DELETE_FROM_PLAYLIST, "", {}, 0},
      {"Move", [&] { frame->DropOnPlaylist({{"song4.mp3", 0, 104}}, -1); }, CMD_MOVE_PLAYLIST_ITEMS, "", {}, 0},
  };
  for (const auto& c : cases) {
    // The window as it was before the restart.
    OpenReply before;
    before.state.files = Songs(10);
    before.state.queue = {{"song4.mp3", 104}};
    before.state.playerState = c.playerState;
    station.Script({Answer::Reply(before.Bytes())});
    SendMenu(frame, ID_MENU_RECONNECT);
    ASSERT_EQ(Rows(frame->playlist), std::vector<std::string>{"song4.mp3"}) << c.name;

    const bool repeated = !c.bytes.empty();
    station.Script({Answer::Gone(), Answer::Reply(fresh.Bytes())});
    Mark();
    c.act();
    const auto served = SinceMark(repeated ? 3 : 2);
    ASSERT_EQ(served.size(), repeated ? 3u : 2u) << c.name;
    EXPECT_EQ(served[0].command, c.code) << c.name;
    EXPECT_EQ(served[0].result, AUTH_WRONG_SERVICE) << c.name;
    EXPECT_EQ(served[1].command, CMD_OPEN_SERVICE) << c.name;
    EXPECT_EQ(served[1].bytes.rfind(Str("zubManager"), 0), 0u) << c.name;  // made anew
    if (repeated) {
      EXPECT_EQ(served[2].command, c.code) << c.name;
      EXPECT_EQ(served[2].bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(Rows(frame->playlist), c.rows) << c.name;
    if (c.pressed) {
      EXPECT_TRUE(Pressed(c.pressed)) << c.name;
    }
  }

  // Still gone after the new synchronisation: said, and tried no more.
  station.Script({Answer::Gone(), Answer::Reply(fresh.Bytes()), Answer::Gone()});
  Mark();
  wxTEST_DIALOG(SendMenu(frame, ID_TOOL_AUTO_FILL_SHUFFLE),
                ExpectMessage("Error: the service \"kitchen\" does not exist on the server!", wxOK, "Error"));
  EXPECT_EQ(SinceMark(3).size(), 3u);
}

}  // namespace
}  // namespace zubtest
