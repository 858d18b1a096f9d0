// Drops on the playlist: what the window sends and shows, the highlight of the row under the
// pointer, refused data, and one real drag of the mouse.
#include <unistd.h>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <atomic>
#include <thread>

#include "client/DndPlaylist.h"
#include "client/NotifyListener.h"
#include "tests/client/PlayerGuiFixture.h"
#include "tests/support/TestProcess.h"

namespace zubtest {
namespace {

using namespace std::chrono_literals;

class DragDropGuiTest : public PlayerGuiTest {
protected:
  // Three database files; the playlist A..E with file ids 10..14.
  void StartWithPlaylist() {
    OpenReply open;
    open.state.files = Songs(3);
    open.state.queue = {{"A", 10}, {"B", 11}, {"C", 12}, {"D", 13}, {"E", 14}};
    Start(open);
  }
  CPlaylistDropTarget* Target() const { return static_cast<CPlaylistDropTarget*>(frame->playlist->GetDropTarget()); }
  // The middle of a row, in the list's coordinates.
  wxPoint RowPoint(wxListCtrl* list, long row) const {
    wxRect rect;
    list->GetItemRect(row, rect);
    return {rect.x + rect.width / 4, rect.y + rect.height / 2};
  }
  std::vector<long> Ids(wxListCtrl* list) const {
    std::vector<long> ids;
    for (long r = 0; r < list->GetItemCount(); ++r) ids.push_back(static_cast<long>(list->GetItemData(r)));
    return ids;
  }
  // The window at the top left at a known size, as the X server shows it, so that the points of
  // the pointer hit its rows.
  void PlaceForThePointer() {
    frame->SetSize(0, 0, 800, 600);
    frame->Raise();
    wxStopWatch clock;
    while (frame->GetScreenRect() != wxRect(0, 0, 800, 600) && clock.Time() < 30000) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
  }
  // A screen point as xdotool takes it.
  static std::vector<std::string> At(const wxPoint& p) { return {std::to_string(p.x), std::to_string(p.y)}; }
  // The person's moves, run by xdotool; the first argument is the first command.
  static pid_t Person(std::vector<std::string> moves) {
    moves.insert(moves.begin(), "xdotool");
    return StartProgram(moves);
  }
};

TEST_F(DragDropGuiTest, ADropSendsItsMoveAndMovesTheRows) {
  StartWithPlaylist();
  // C and D dragged onto A; E stays selected.
  Select(frame->playlist, {2, 3, 4});
  Mark();
  EXPECT_TRUE(frame->DropOnPlaylist({{"C", 2, 12}, {"D", 3, 13}}, 0));
  auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].command, CMD_MOVE_PLAYLIST_ITEMS);
  EXPECT_EQ(served[0].bytes, Int(2) + Int(2) + Int(2) + Int(2) + Int(1) + Int(12) + Int(2) + Int(13));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"A", "C", "D", "B", "E"}));
  EXPECT_EQ(Ids(frame->playlist), (std::vector<long>{10, 12, 13, 11, 14}));
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{4}));
  EXPECT_TRUE(frame->playlist->IsShown());

  // Database rows below the last row: no removals, appended in order.
  Mark();
  EXPECT_TRUE(frame->DropOnPlaylist({{"song0.mp3", -1, 100}, {"song2.mp3", -1, 102}}, -1));
  served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].bytes, Int(0) + Int(2) + Int(5) + Int(100) + Int(6) + Int(102));
  EXPECT_EQ(Ids(frame->playlist), (std::vector<long>{10, 12, 13, 11, 14, 100, 102}));
}

TEST_F(DragDropGuiTest, DataThatDoesNotFitThePlaylistChangesAndSendsNothing) {
  StartWithPlaylist();
  Mark();
  EXPECT_FALSE(frame->DropOnPlaylist({{"A", 0, 10}, {"X", 9, 19}}, 1));
  EXPECT_FALSE(frame->DropOnPlaylist({{"D", 3, 13}, {"B", 1, 11}}, 1));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // The next drop is the first connection since.
  EXPECT_TRUE(frame->DropOnPlaylist({{"E", 4, 14}}, 0));
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].bytes, Int(1) + Int(4) + Int(1) + Int(1) + Int(14));
}

TEST_F(DragDropGuiTest, AFailedMoveIsShownAndLeavesThePlaylistUnlocked) {
  StartWithPlaylist();
  frame->connectionSettings.Password = "wrong";
  wxTEST_DIALOG(EXPECT_TRUE(frame->DropOnPlaylist({{"A", 0, 10}}, 3)),
                ExpectMessage("Error: password authentication failed!", wxOK, "Error"));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_TRUE(frame->playlist->IsShown());
  EXPECT_TRUE(frame->frameMutex.try_lock());
  frame->frameMutex.unlock();
}

// The row under the pointer is highlighted by selecting it; a row selected before keeps its
// selection when the pointer moves on or leaves.
TEST_F(DragDropGuiTest, TheHighlightFollowsThePointerAndLeavesTheSelectionAsItWas) {
  StartWithPlaylist();
  Select(frame->playlist, {3});
  CPlaylistDropTarget* target = Target();
  ASSERT_NE(target, nullptr);
  target->UpdateHover(RowPoint(frame->playlist, 1).x, RowPoint(frame->playlist, 1).y);
  EXPECT_EQ(target->HoverRow(), 1);
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{1, 3}));
  target->UpdateHover(RowPoint(frame->playlist, 3).x, RowPoint(frame->playlist, 3).y);
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{3}));
  target->UpdateHover(RowPoint(frame->playlist, 0).x, RowPoint(frame->playlist, 0).y);
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{0, 3}));
  target->OnLeave();
  EXPECT_EQ(target->HoverRow(), -1);
  EXPECT_EQ(SelectionRows(frame->playlistSelection), (std::vector<long>{3}));
  EXPECT_EQ(frame->playlist->GetSelectedItemCount(), 1);
}

// A person drags database row 1 with the mouse onto playlist row 0.
TEST_F(DragDropGuiTest, ARealDragFromTheDatabaseListOntoThePlaylist) {
  StartWithPlaylist();
  PlaceForThePointer();
  const wxPoint from = frame->databaseList->ClientToScreen(RowPoint(frame->databaseList, 1));
  const wxPoint to = frame->playlist->ClientToScreen(RowPoint(frame->playlist, 0));
  auto xy = [](int x, int y) { return std::vector<std::string>{std::to_string(x), std::to_string(y)}; };
  std::vector<std::string> args{"xdotool", "mousemove"};
  auto add = [&](std::vector<std::string> more) { args.insert(args.end(), more.begin(), more.end()); };
  add(xy(from.x, from.y));
  add({"sleep", "0.2", "mousedown", "1"});
  // The list starts a drag after a few moves with the button down; GTK's drag then follows.
  for (int step = 1; step <= 5; ++step) {
    add({"sleep", "0.1", "mousemove"});
    add(xy(from.x + 6 * step, from.y + 2 * step));
  }
  for (int step = 0; step <= 4; ++step) {
    add({"sleep", "0.2", "mousemove"});
    add(xy(to.x, to.y - 40 + 10 * step));
  }
  add({"sleep", "0.3", "mouseup", "1"});
  Mark();
  const pid_t pid = StartProgram(args);
  ASSERT_GT(pid, 0);
  wxStopWatch clock;
  while (station.Served().size() == marked && clock.Time() < 30000) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  EXPECT_EQ(WaitForExit(pid, 10s), 0);
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u) << "no drop arrived";
  EXPECT_EQ(served[0].command, CMD_MOVE_PLAYLIST_ITEMS);
  EXPECT_EQ(served[0].bytes, Int(0) + Int(1) + Int(1) + Int(101));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"A", "song1.mp3", "B", "C", "D", "E"}));
  // The highlight is gone with the drop.
  EXPECT_EQ(Target()->HoverRow(), -1);
  EXPECT_EQ(frame->playlist->GetSelectedItemCount(), 0);
}

// A person holds playlist row B while its song before ends: the server pushes the removal of
// the head, which the drag's own event loop applies; then drops B on the row that shows D by
// then. Exactly B moves below D, on the server and on screen, and D is not left highlighted.
TEST_F(DragDropGuiTest, ARealDragOfAPlaylistRowThatSpansASongChangeMovesWhatWasDragged) {
  StartWithPlaylist();  // A B C D E
  PlaceForThePointer();
  const wxPoint from = frame->playlist->ClientToScreen(RowPoint(frame->playlist, 1));
  const wxPoint over = frame->playlist->ClientToScreen(RowPoint(frame->playlist, 3));
  const wxPoint onto = frame->playlist->ClientToScreen(RowPoint(frame->playlist, 2));
  const int pushPort = frame->connectionSettings.Port + 1;
  for (int i = 0; i < 3000 && frame->notifyListener->ListeningPort() != pushPort; ++i) wxMilliSleep(10);

  // What the drag's event loop shows, watched from inside it.
  std::atomic<bool> dragOver{false};
  std::atomic<bool> headGone{false};
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (Target()->HoverRow() >= 0) dragOver = true;
    if (frame->playlist->GetItemCount() == 4) headGone = true;
  });
  watch.Start(20);

  std::vector<std::string> grab{"mousemove"};
  auto add = [](std::vector<std::string>& moves, std::vector<std::string> more) {
    moves.insert(moves.end(), more.begin(), more.end());
  };
  add(grab, At(from));
  add(grab, {"sleep", "0.2", "mousedown", "1"});
  for (int step = 1; step <= 5; ++step) add(grab, {"sleep", "0.1", "mousemove", std::to_string(from.x + 6 * step),
                                                   std::to_string(from.y + 2 * step)});
  add(grab, {"sleep", "0.2", "mousemove"});
  add(grab, At(over));
  std::vector<std::string> drop{"mousemove"};
  add(drop, At(wxPoint(onto.x + 3, onto.y)));
  add(drop, {"sleep", "0.2", "mousemove"});
  add(drop, At(onto));
  add(drop, {"sleep", "0.3", "mouseup", "1"});

  // The person holds the row until the song has ended and the playlist shows it.
  PushResult pushed;
  std::atomic<bool> done{false};
  std::thread person([&] {
    const auto waitFor = [](const std::atomic<bool>& flag) {
      for (int i = 0; i < 3000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    WaitForExit(Person(grab), 20s);
    waitFor(dragOver);
    pushed = PushTo(pushPort, kStationPassword, "kitchen", Int(NOTIFY_HEAD_REMOVED) + Int(1));
    waitFor(headGone);
    WaitForExit(Person(drop), 20s);
    done = true;
  });
  Mark();
  wxStopWatch clock;
  while (!done && clock.Time() < 90000) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  person.join();
  watch.Stop();
  EXPECT_TRUE(dragOver);
  EXPECT_EQ(pushed.ack, 0);
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u) << "no drop arrived";
  EXPECT_EQ(served[0].command, CMD_MOVE_PLAYLIST_ITEMS);
  EXPECT_EQ(served[0].bytes, Int(1) + Int(0) + Int(1) + Int(2) + Int(11));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"C", "D", "B", "E"}));
  // The row the pointer was over (D, wherever the push moved it) is not left highlighted.
  EXPECT_EQ(frame->playlist->GetItemState(1, wxLIST_STATE_SELECTED), 0);
}

}  // namespace
}  // namespace zubtest
