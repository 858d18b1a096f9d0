// zubPlayer's window against the real zubStation program and a real Icecast, under Xvfb.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/toolbar.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/DlgServices.h"
#include "client/MyFrame.h"
#include "client/NotifyListener.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "tests/client/RealStation.h"
#include "tests/guitest/GuiTest.h"
#include "tests/support/TestIcecast.h"

namespace zubtest {
namespace {

using namespace std::chrono_literals;

// Connections to a loopback port opened by threads as fast as they can, each held open until its
// thread has opened `held` newer ones; nothing is ever sent on them.
class ConnectionFlood {
public:
  ConnectionFlood(int port, int threads, size_t held) {
    for (int i = 0; i < threads; ++i) workers.emplace_back([this, port, held] { Run(port, held); });
  }
  ~ConnectionFlood() { Stop(); }
  void Stop() {
    stopping = true;
    for (std::thread& worker : workers)
      if (worker.joinable()) worker.join();
  }
  long Opened() const { return opened; }

private:
  void Run(int port, size_t held) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::deque<Socket> open;
    while (!stopping) {
      Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      if (s) {
        ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to);  // goes on without us
        ++opened;
        open.push_back(std::move(s));
      }
      if (open.size() > held || (!s && !open.empty())) open.pop_front();
    }
  }

  std::atomic<bool> stopping{false};
  std::atomic<long> opened{0};
  std::vector<std::thread> workers;
};

// Two 4-second songs in the database "demo", zubStation serving it, and zubPlayer's window
// synchronised with its service "restart".
class StationGuiTest : public ::testing::Test, public PrivateSettings {
protected:
  void SetUp() override {
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    const std::string databases = MakeTwoToneLibrary(temp.Path());
    ASSERT_FALSE(databases.empty());
    station = std::make_unique<RealStation>(StationFolder(), databases, icecast);
    {
      Settings stored("zubPlayer");
      const CConnectionSettings reach = station->Settings("restart", "demo");
      reach.Save(stored, DefaultScrambleTable());
      SaveStreamSettings(icecast.PassThroughStream(), stored);
      stored.Write("AllFiles", 1L);  // every file of the database, not a preset's
    }
    frame = new MyFrame(nullptr, wxID_ANY, "zubPlayer");
    frame->Show();
    wxTheApp->ProcessPendingEvents();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  std::string StationFolder() const { return temp.Path() + "/station"; }
  // zubStation stopped and started again on the same port: it knows no service any more.
  void RestartStation() {
    station->process.reset();
    station->process = std::make_unique<StationProcess>(StationFolder(), station->config);
  }
  // Both songs three times in the playlist, played until the stream is heard: the window still
  // plays them when zubStation then restarts.
  void RestartStationWhilePlaying() {
    ASSERT_EQ(frame->databaseList->GetItemCount(), 2) << station->process->Log();
    for (int round = 0; round < 3; ++round) {
      for (long row = 0; row < frame->databaseList->GetItemCount(); ++row)
        frame->databaseList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      SendMenu(frame, ID_MENU_ADD_TO_PLAYLIST);
    }
    ASSERT_EQ(frame->playlist->GetItemCount(), 6);
    SendMenu(frame, ID_TOOL_PLAY);
    {
      TestListener listener(icecast.Port(), "/restart");
      ASSERT_TRUE(listener.Start());
      ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 20s)) << station->process->Log();
    }
    ASSERT_EQ(frame->playerState, PLAYER_PLAYING);
    RestartStation();
  }
  long Row(const std::string& name) const { return frame->databaseList->FindItem(-1, name); }
  // Runs the GUI thread's events until done holds (or a minute passed).
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 6000 && !done(); ++i) {
      wxTheApp->ProcessPendingEvents();
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
  std::vector<std::string> Rows(wxListCtrl* list) const {
    std::vector<std::string> rows;
    for (long r = 0; r < list->GetItemCount(); ++r) rows.push_back(list->GetItemText(r).ToStdString());
    return rows;
  }

  TestIcecast icecast{"station gui source secret"};
  TempFolder temp;
  std::unique_ptr<RealStation> station;
  wxWeakRef<MyFrame> frame;
};

// zubStation restarts under the running window. A double-clicked song then appears once, in the
// playlist the server holds, and Play plays it: the window notices that the service is gone,
// opens it again and repeats what the user asked for, without a box.
TEST_F(StationGuiTest, AfterZubStationRestartsADoubleClickedSongIsQueuedAndPlayed) {
  ASSERT_EQ(frame->databaseList->GetItemCount(), 2) << station->process->Log();
  ASSERT_EQ(frame->playlist->GetItemCount(), 0);
  RestartStation();

  const long row = Row("tone880.mp3");
  ASSERT_GE(row, 0);
  frame->databaseList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_DATABASE_LIST);
  activated.SetEventObject(frame->databaseList);
  frame->databaseList->GetEventHandler()->ProcessEvent(activated);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{"tone880.mp3"});

  SendMenu(frame, ID_TOOL_PLAY);
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
  TestListener listener(icecast.Port(), "/restart");
  ASSERT_TRUE(listener.Start());
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 880", 20s)) << station->process->Log();

  // The server holds the song once: a reconnect shows what it has.
  SendMenu(frame, ID_MENU_RECONNECT);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{"tone880.mp3"});
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
}

// zubStation restarts while a song plays. Play, pressed in the window that still shows the song
// playing, reaches the server: the window finds the service gone, opens it again and shows what
// the server has (no songs, stopped), without a box; the Play sent once more reaches the new
// service, which has nothing to play and says it stopped.
TEST_F(StationGuiTest, PlayAfterZubStationRestartedWhilePlayingShowsTheServersState) {
  ASSERT_NO_FATAL_FAILURE(RestartStationWhilePlaying());

  // A click on the pressed tool releases it before the window hears of it.
  frame->toolBar->ToggleTool(ID_TOOL_PLAY, false);
  SendMenu(frame, ID_TOOL_PLAY);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{});
  // The Play made again over the new service's state; the server answers it with its stop.
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
  EXPECT_TRUE(Until([&] { return !frame->toolBar->GetToolState(ID_TOOL_PLAY); })) << station->process->Log();
  EXPECT_EQ(frame->playerState, PLAYER_STOPPED);

  // What the window shows is what the server holds, under the preset the window shows.
  std::vector<std::string> files;
  std::vector<FileEntry> queue{{"none", -1}};
  ServiceState state;
  state.playerState = -1;
  OpenService(frame->connectionSettings, frame->streamSettings, frame->currentPreset,
              {[&](const std::vector<FileEntry>& f) {
                 for (const FileEntry& file : f) files.push_back(file.name);
               },
               [&](const std::vector<FileEntry>& q) { queue = q; }, [&](const ServiceState& s) { state = s; }});
  EXPECT_FALSE(files.empty());
  EXPECT_EQ(Rows(frame->databaseList), files);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(state.playerState, PLAYER_STOPPED);
}

// zubStation restarts while a song plays. Pause, pressed in the window that still shows the song
// playing, finds the service gone and opens it again; the new service is stopped, so the pause
// (a toggle on the server) is not made again, and the window shows the server's stop, not a pause.
TEST_F(StationGuiTest, PauseAfterZubStationRestartedWhilePlayingShowsTheServersStop) {
  ASSERT_NO_FATAL_FAILURE(RestartStationWhilePlaying());

  frame->toolBar->ToggleTool(ID_TOOL_PAUSE, true);  // the click presses it before the window hears of it
  SendMenu(frame, ID_TOOL_PAUSE);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{});
  EXPECT_EQ(frame->playerState, PLAYER_STOPPED);
  EXPECT_FALSE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
  EXPECT_FALSE(frame->toolBar->GetToolState(ID_TOOL_PAUSE));

  // Play then starts nothing (the new service holds no songs) and the server says so.
  SendMenu(frame, ID_TOOL_PLAY);
  EXPECT_TRUE(Until([&] { return !frame->toolBar->GetToolState(ID_TOOL_PLAY); })) << station->process->Log();
  EXPECT_EQ(frame->playerState, PLAYER_STOPPED);
}

// A server with an admin password lists its services only for that password, and the dialog
// asks the server again every five seconds. The refusal is shown once while it lasts, with the
// password the dialog needs; after a list that succeeded, a new refusal is shown again.
TEST_F(StationGuiTest, TheServicesDialogShowsARefusedPasswordOnceAndWhichPasswordItNeeds) {
  station->config.adminPassword = "e2e admin";
  RestartStation();
  SendMenu(frame, ID_MENU_RECONNECT);  // the service again, under the user password
  ASSERT_GT(frame->databaseList->GetItemCount(), 0) << station->process->Log();
  const std::string userPassword = frame->connectionSettings.Password;
  const auto tick = [](CDlgServices* dialog) {
    wxTimerEvent tick(dialog->refreshTimer);
    dialog->GetEventHandler()->ProcessEvent(tick);
  };
  const wxString refused =
      "Error: password authentication failed!\n\nThe Services dialog needs the server's admin password (its user "
      "password when it has none): enter it as the password in Options | Settings.";
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SERVICES),
                ExpectMessage(refused, wxOK, "Error"),  // as it opens
                ExpectDialog<CDlgServices>([&](CDlgServices* dialog) {
                  tick(dialog);
                  tick(dialog);
                  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
                  frame->connectionSettings.Password = station->config.adminPassword;
                  tick(dialog);
                  EXPECT_EQ(Rows(dialog->List()), std::vector<std::string>{"restart"});
                  frame->connectionSettings.Password = userPassword;
                  tick(dialog);  // refused anew
                  tick(dialog);
                  return wxID_CANCEL;
                }),
                ExpectMessage(refused, wxOK, "Error"));
}

// A flood of connections on the window's push port, many more at once than a short listen queue
// holds, while zubStation pushes what auto fill appends: once the flood is over, the playlist
// shows the server's queue, without a Reconnect.
TEST_F(StationGuiTest, AfterAFloodOnThePushPortThePlaylistShowsTheServersQueue) {
  ASSERT_EQ(frame->databaseList->GetItemCount(), 2) << station->process->Log();
  const int pushPort = frame->connectionSettings.Port + 1;
  ASSERT_TRUE(Until([&] { return frame->notifyListener->ListeningPort() == pushPort; }));
  // With repeat, auto fill appends the two songs in turn.
  const std::vector<std::string> songs = Rows(frame->databaseList);
  std::vector<std::string> queue;
  for (int i = 0; i < 6; ++i) queue.push_back(songs[i % 2]);
  {
    ConnectionFlood flood(pushPort, 4, 128);
    // The flood is on when the window's listener turns its connections away.
    const int before = frame->notifyListener->Failures();
    ASSERT_TRUE(Until([&] { return frame->notifyListener->Failures() > before + 100; }));
    ExchangeCommandValue(frame->connectionSettings, CMD_SET_REPEAT, 1, false);
    ExchangeCommandValue(frame->connectionSettings, CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 6), false);
    // Well past the server's first attempt to push (it follows within a tenth of a second).
    const int during = frame->notifyListener->Failures();
    ASSERT_TRUE(Until([&] { return frame->notifyListener->Failures() > during + 500; }));
  }
  EXPECT_TRUE(Until([&] { return Rows(frame->playlist) == queue; })) << frame->playlist->GetItemCount();
}

}  // namespace
}  // namespace zubtest
