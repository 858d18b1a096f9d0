// zubPlayer's command code against the real zubStation program and a real Icecast: it opens a
// service, queues a song and plays it, and a listener on the service's mount hears it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "client/ClientCommands.h"
#include "client/NotifyListener.h"
#include "client/PlayerTools.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "tests/client/FakeStation.h"
#include "tests/client/RealStation.h"
#include "tests/client/ReceivedPushes.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// A real Icecast, a database of two 4-second songs and zubStation serving it.
class EndToEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    const std::string databases = zubtest::MakeTwoToneLibrary(temp.Path());
    ASSERT_FALSE(databases.empty());
    station = std::make_unique<zubtest::RealStation>(temp.Path() + "/station", databases, icecast);
    settings = station->Settings("e2e", "demo");
    stream.StreamUrl = icecast.Url();
    stream.StreamBitrate = STREAM_UNCHANGED;
    stream.StreamSampleRate = STREAM_UNCHANGED;
    stream.StreamAudioFormat = STREAM_UNCHANGED;
  }

  zubtest::TestIcecast icecast{"e2e source secret"};
  zubtest::TempFolder temp;
  std::unique_ptr<zubtest::RealStation> station;
  CConnectionSettings settings;
  CStreamSettings stream;
};

TEST_F(EndToEndTest, OpensAServiceQueuesASongAndAListenerHearsIt) {
  std::vector<FileEntry> files, queue;
  ServiceState state;
  OpenService(settings, stream, -1,
              {[&](const std::vector<FileEntry>& f) { files = f; }, [&](const std::vector<FileEntry>& q) { queue = q; },
               [&](const ServiceState& s) { state = s; }});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(state.playerState, PLAYER_STOPPED);
  EXPECT_EQ(state.presets.size(), 2u);

  const FileEntry& song = files[1].name == "tone880.mp3" ? files[1] : files[0];
  SendListCommand(settings, CMD_ADD_TO_PLAYLIST, {song.id});
  ExchangeCommandValue(settings, CMD_SET_PLAYER_STATUS, PLAYER_PLAYING, false);

  zubtest::TestListener listener(icecast.Port(), "/e2e");
  ASSERT_TRUE(listener.Start());
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 880", 15s)) << station->process->Log();
  EXPECT_TRUE(listener.WaitForBytes(20000, 15s));

  // Joining again finds the player and the song playing.
  OpenService(settings, stream, -1, {[](auto&) {}, [&](const std::vector<FileEntry>& q) { queue = q; },
                                     [&](const ServiceState& s) { state = s; }});
  EXPECT_EQ(state.playerState, PLAYER_PLAYING);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0], song);
  ExchangeCommand(settings, CMD_RELEASE_SERVICE, false);
}

// What the user learns of an open that zubStation ended by closing the connection: which
// service was not opened, and every place zubStation may log to.
std::string NotOpenedText(const std::string& mountpoint) {
  return "zubStation closed the connection while it opened the service \"" + mountpoint +
         "\", without an answer. zubStation's log on the server says why: syslog as \"zubStation\" (journalctl -t "
         "zubStation, or /var/log/syslog without journald), or, when it was started with ZUB_EVENT_LOG_FILE, that "
         "file (./run: state/zubStation.log).";
}

// zubStation closes an open that it cannot carry out; the user learns where the log is, and the
// log there (the file this zubStation was started with) says why.
TEST_F(EndToEndTest, AnOpenTheServerCannotCarryOutSaysWhereTheLogIs) {
  const std::string foreignIcecast = "http://127.0.0.1:" + std::to_string(icecast.Port() + 1);
  const struct {
    const char* mountpoint;
    std::string database, url, logged;
  } cases[] = {
      {"nodatabase", "missing", icecast.Url(), "Error reading database " + temp.Path() + "/db/missing.zubdb"},
      {"foreignstream", "demo", foreignIcecast,
       "Error: stream of service foreignstream refused: the Stream URL \"" + foreignIcecast + "\""},
  };
  for (const auto& c : cases) {
    CConnectionSettings refused = settings;
    refused.Mountpoint = c.mountpoint;
    refused.Database = c.database;
    CStreamSettings elsewhere = stream;
    elsewhere.StreamUrl = c.url;
    try {
      OpenService(refused, elsewhere, -1, {[](auto&) {}, [](auto&) {}, [](auto&) {}});
      ADD_FAILURE() << c.mountpoint << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), NotOpenedText(c.mountpoint));
    }
    EXPECT_TRUE(station->process->WaitForLog(c.logged, 10s)) << station->process->Log();
  }
  // The server goes on serving: the same service opens with what it accepts.
  CConnectionSettings corrected = settings;
  corrected.Mountpoint = "foreignstream";
  std::vector<FileEntry> files;
  OpenService(corrected, stream, -1, {[&](const std::vector<FileEntry>& f) { files = f; }, [](auto&) {}, [](auto&) {}});
  EXPECT_EQ(files.size(), 2u);
}

// zubStation is stopped (SIGTERM) while it opens a service, its player waiting for an Icecast that
// takes the connection and answers nothing (the stop waits out that wait): the user is told that
// the connection closed without an answer, not that a database or a stream URL was the cause.
TEST_F(EndToEndTest, AServerThatStopsDuringAnOpenIsNotBlamedOnTheDatabaseOrTheStreamUrl) {
  Socket silentIcecast;
  ASSERT_TRUE(ListenTcp(0, &silentIcecast));
  station->process.reset();
  station->config.icecastPort = LocalPort(silentIcecast.Fd());
  station->process = std::make_unique<StationProcess>(temp.Path() + "/station", station->config);
  stream.StreamUrl = "http://127.0.0.1:" + std::to_string(station->config.icecastPort);

  std::string shown = "<opened>";
  std::thread open([&] {
    try {
      OpenService(settings, stream, -1, {[](auto&) {}, [](auto&) {}, [](auto&) {}});
    } catch (const std::exception& e) {
      shown = e.what();
    }
  });
  // The open is under way once the service's player knocks at Icecast.
  pollfd knock{silentIcecast.Fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&knock, 1, 20000), 1) << station->process->Log();
  station->process->Stop();
  open.join();
  EXPECT_EQ(shown, NotOpenedText("e2e"));
}

// zubStation refuses an open beyond its bound on services by closing the connection before the
// handshake's result: the server was reached, so the user is told that, and where the log is,
// not that the server cannot be reached.
TEST_F(EndToEndTest, AnOpenBeyondTheBoundOnServicesSaysWhereTheLogIs) {
  // No Icecast: the services' players need none to be opened, and 100 of them would pass its
  // source limit.
  station->process.reset();
  station->config.icecastPort = 1;
  station->process = std::make_unique<StationProcess>(temp.Path() + "/station", station->config);
  stream.StreamUrl = "http://127.0.0.1:1";
  const auto open = [&](const std::string& mountpoint) {
    CConnectionSettings one = settings;
    one.Mountpoint = mountpoint;
    OpenService(one, stream, -1, {[](auto&) {}, [](auto&) {}, [](auto&) {}});
  };
  for (int i = 0; i < 100; ++i) open("s" + std::to_string(i));
  try {
    open("one too many");
    ADD_FAILURE() << "a 101st service opened";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), NotOpenedText("one too many"));
  }
  EXPECT_TRUE(station->process->WaitForLog("refused: there are 100 services already", 10s)) << station->process->Log();
}

// zubStation's own pushes reach the client's listener: refused for another service, then timer
// minutes, auto-filled entries, finished songs and the stop at the end of the queue.
TEST_F(EndToEndTest, TheListenerFollowsTheServersPushes) {
  zubtest::Received received;
  std::string listenedService = "elsewhere";  // under received.mutex
  CNotifyListener::Hooks hooks;
  hooks.settings = [&] {
    std::lock_guard<std::mutex> lock(received.mutex);
    CConnectionSettings copy = settings;
    copy.Mountpoint = listenedService;
    return copy;
  };
  received.Hook(hooks);
  hooks.cannotListen = [] { ADD_FAILURE() << "cannot listen"; };
  CNotifyListener listener(std::move(hooks));
  const PlaylistBatch& playlist = received.merged;
  const std::vector<Notification>& player = received.player;
  auto waitFor = [&](const std::function<bool()>& done) { return received.WaitUntil(done); };

  std::vector<FileEntry> files;
  OpenService(settings, stream, -1, {[&](const std::vector<FileEntry>& f) { files = f; }, [](auto&) {}, [](auto&) {}});
  ASSERT_EQ(files.size(), 2u);

  // A push for a service this client does not listen for is refused and changes nothing; as
  // nothing of it reached the client, it comes again, and counts once the client takes it.
  ExchangeCommandValue(settings, CMD_SET_TIMER_MINUTES, 30, false);
  ExchangeCommandValue(settings, CMD_SET_TIMER_MODE, TIMER_STOP, false);
  ASSERT_TRUE(zubtest::Eventually([&] { return listener.Failures() != 0; })) << station->process->Log();
  {
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_TRUE(player.empty());
    listenedService = settings.Mountpoint;
  }
  ASSERT_TRUE(waitFor([&] { return !player.empty(); })) << station->process->Log();
  EXPECT_EQ(player[0], (Notification{NOTIFY_MINUTES_LEFT, {}, 30}));
  ExchangeCommandValue(settings, CMD_SET_TIMER_MODE, TIMER_OFF, false);
  ASSERT_TRUE(waitFor([&] { return player.size() == 2; })) << station->process->Log();
  EXPECT_EQ(player[1], (Notification{NOTIFY_MINUTES_LEFT, {}, NO_TIMER_MINUTES}));

  // Auto fill tops the queue up to two, and again when the first song has finished (with repeat,
  // from the start of the list again).
  ExchangeCommandValue(settings, CMD_SET_REPEAT, 1, false);
  ExchangeCommandValue(settings, CMD_SET_AUTO_FILL, AutoFillWord(true, 2), false);
  ASSERT_TRUE(waitFor([&] { return playlist.entries.size() == 2; })) << station->process->Log();
  ExchangeCommandValue(settings, CMD_SET_PLAYER_STATUS, PLAYER_PLAYING, false);
  ASSERT_TRUE(waitFor([&] { return playlist.headRemovals == 1 && playlist.entries.size() == 3; }))
      << playlist.headRemovals << " " << playlist.entries.size() << station->process->Log();

  // Without auto fill the queue runs out: the songs finish and the player stops.
  ExchangeCommandValue(settings, CMD_SET_AUTO_FILL, AutoFillWord(false, 2), false);
  SendListCommand(settings, CMD_DELETE_FROM_PLAYLIST, {1});
  ASSERT_TRUE(waitFor([&] { return player.size() == 3 && playlist.headRemovals == 2; })) << station->process->Log();
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(player[2].code, NOTIFY_STOPPED);
  EXPECT_EQ(playlist.headRemovals, 2);
  for (const FileEntry& entry : playlist.entries)
    EXPECT_TRUE(entry == files[0] || entry == files[1]) << entry.name;
}

// A stranger holding a connection to the push port open, trickling its handshake a byte a
// second, holds up none of zubStation's pushes.
TEST_F(EndToEndTest, AStrangerOnThePushPortHoldsUpNoneOfTheServersPushes) {
  zubtest::Received received;
  const std::vector<Notification>& player = received.player;
  CNotifyListener::Hooks hooks;
  hooks.settings = [&] { return settings; };
  received.Hook(hooks);
  hooks.cannotListen = [] { ADD_FAILURE() << "cannot listen"; };
  CNotifyListener listener(std::move(hooks));
  zubtest::Eventually([&] { return listener.ListeningPort() == settings.Port + 1; });
  OpenService(settings, stream, -1, {[](auto&) {}, [](auto&) {}, [](auto&) {}});

  Socket stranger;
  ASSERT_TRUE(ConnectTcp("127.0.0.1", settings.Port + 1, &stranger));
  std::atomic<bool> cut{false};
  std::atomic<int> sent{0};
  std::thread trickle([&] {
    const std::string bytes = zubtest::Int(AUTH_HEADER) + zubtest::Int(PROTOCOL_VERSION) + zubtest::Int(100) +
                              std::string(100, 'x');
    for (int i = 0; i < 60; ++i) {
      pollfd p{stranger.Fd(), POLLIN, 0};  // readable: closed, as no challenge comes before the name
      if (::poll(&p, 1, 1000) > 0 || ::send(stranger.Fd(), &bytes[i], 1, MSG_NOSIGNAL) != 1) {
        cut = true;
        return;
      }
      ++sent;
    }
  });
  zubtest::Eventually([&] { return sent != 0; });

  // A timer started now is pushed at once.
  ExchangeCommandValue(settings, CMD_SET_TIMER_MINUTES, 30, false);
  ExchangeCommandValue(settings, CMD_SET_TIMER_MODE, TIMER_STOP, false);
  {
    std::unique_lock<std::mutex> lock(received.mutex);
    EXPECT_TRUE(received.changed.wait_for(lock, 20s, [&] { return !player.empty(); })) << station->process->Log();
    EXPECT_FALSE(cut) << "the push came only after the stranger was cut";
    if (!player.empty()) {
      EXPECT_EQ(player[0], (Notification{NOTIFY_MINUTES_LEFT, {}, 30}));
    }
  }
  trickle.join();
  EXPECT_TRUE(cut);
}

}  // namespace
