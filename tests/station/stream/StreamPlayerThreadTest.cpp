// Quick tests of the player's thread hand-overs; they also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "protocol/Wire.h"
#include "station/stream/StreamPlayer.h"
#include "station/stream/TranscodePipe.h"
#include "tests/station/stream/StreamTestAdapter.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"

namespace {

using namespace std::chrono_literals;

StreamTimings FastTimings() {
  StreamTimings t;
  t.idleTimeout = 1s;
  t.reconnectWait = 200ms;
  t.errorWait = 200ms;
  return t;
}

class StreamPlayerThreads : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    zubtest::ToneSpec tone;
    tone.seconds = 1;
    for (int i = 0; i < 3; ++i) {
      songs.push_back(dir.File("song" + std::to_string(i) + ".mp3"));
      ASSERT_TRUE(zubtest::MakeToneMp3(songs.back(), tone));
    }
  }

  CStreamSettings Settings(const std::string& mount) {
    CStreamSettings s;
    s.StreamUrl = icecast.Url() + mount;
    s.StreamPassword = icecast.SourcePassword();
    return s;
  }

  zubtest::TestIcecast icecast;
  zubtest::TempFolder dir;
  std::vector<std::string> songs;
};

// Like the jukebox: the next song is started from inside the finished report.
class ChainingAdapter : public RecordingAdapter {
public:
  ChainingAdapter(std::vector<std::string> queue) : queue(std::move(queue)) {}
  StreamPlayer* player = nullptr;
  void OnSongFinished() override {
    RecordingAdapter::OnSongFinished();
    if (next < queue.size()) {
      player->SetFile(queue[next++].c_str());
      player->Play();
    }
  }

private:
  std::vector<std::string> queue;
  size_t next = 0;
};

TEST_F(StreamPlayerThreads, PlayFromInsideTheFinishedReportChainsSongs) {
  auto adapter = new ChainingAdapter({songs[1], songs[2]});
  StreamPlayer player(Settings("/chain"), adapter, FastTimings());
  adapter->player = &player;
  player.SetFile(songs[0].c_str());
  ASSERT_TRUE(player.Play());
  EXPECT_TRUE(adapter->WaitFinished(3, 10s));
  EXPECT_EQ(player.GetState(), PLAYER_PLAYING);
}

TEST_F(StreamPlayerThreads, StopCancelsAPlayThatIsStillPending) {
  auto adapter = new RecordingAdapter;
  StreamPlayer player(Settings("/pending"), adapter, FastTimings());
  player.SetFile(songs[0].c_str());
  ASSERT_TRUE(player.Play());
  player.Stop();
  // The thread goes on with the pause file until it is idle: the song, if it began at all before
  // the stop, was cut short without a report.
  EXPECT_TRUE(adapter->WaitInfo("entering idle mode, stopping stream", 20s));
  EXPECT_EQ(adapter->Finished(), 0);
  EXPECT_EQ(player.GetState(), PLAYER_STOPPED);
}

TEST_F(StreamPlayerThreads, CommandsFromSeveralThreadsAndDestructionLeaveNothingBehind) {
  int fdsBefore = zubtest::OpenDescriptorCount();
  auto start = std::chrono::steady_clock::now();
  {
    auto adapter = new RecordingAdapter;
    StreamPlayer player(Settings("/busy"), adapter, FastTimings());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) {
          player.SetFile(songs[(t + i) % songs.size()].c_str());
          if (i % 5 == 4) player.Pause();
          if (i % 7 == 6) player.Stop();
          else player.Play();
          (void)player.GetState();
          std::this_thread::sleep_for(20ms);
        }
      });
    for (std::thread& t : threads) t.join();
    // Destroyed in the middle of a transcoded song.
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(PipeSlotsInUse(), 0);
  EXPECT_EQ(zubtest::ChildProcessCount(), 1);  // Icecast only
  EXPECT_EQ(zubtest::OpenDescriptorCount(), fdsBefore);
}

TEST(StreamPlayerNoServer, ConnectionFailuresAreReportedAndPlayRetries) {
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {"localhost:8000/m", "Error in URL, check the Stream Configuration!"},
      {"http://:8000/m", "server is required, check the Stream Configuration!"},
      {"http://127.0.0.1:x/m", "port is required, check the Stream Configuration!"},
      {"http://127.0.0.1:1/m", "shout_open() failed! Is the Icecast server running?"},
  };
  for (const Case& c : cases) {
    CStreamSettings s;
    s.StreamUrl = c.url;
    s.StreamPassword = "p";
    auto adapter = new RecordingAdapter;
    StreamPlayer player(s, adapter, FastTimings());
    EXPECT_FALSE(player.IsConnected());
    EXPECT_TRUE(adapter->HasError(c.error)) << c.url;
    player.SetFile("/nothing.mp3");
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.GetState(), PLAYER_STOPPED);
    player.Pause();
    EXPECT_EQ(player.GetState(), PLAYER_PAUSED);  // pause toggles in every state
    EXPECT_EQ(player.GetName(), "Stream Player");
  }
}

// What a stopped or overloaded Icecast does on the wire instead of answering the login.
enum class Silence {
  NeverAnswers,  // takes the connection and answers nothing
  HalfAHeader,   // answers half a header and stops
  QueueFull,     // its queue of new connections is full: the connect itself gets no answer
};

class SilentIcecast {
public:
  explicit SilentIcecast(Silence how) {
    if (!ListenTcp(0, &listener)) throw std::runtime_error("cannot listen");
    if (how == Silence::QueueFull) {
      ::listen(listener.Fd(), 0);  // room for the one connection below, which nobody takes
      if (!ConnectTcp("127.0.0.1", Port(), &waiting)) throw std::runtime_error("cannot connect");
    }
    if (how == Silence::HalfAHeader) answering = std::thread([this] { AnswerHalf(); });
  }
  ~SilentIcecast() {
    stop = true;
    if (answering.joinable()) answering.join();
  }
  int Port() const { return LocalPort(listener.Fd()); }

private:
  void AnswerHalf() {
    std::vector<Socket> answered;  // kept open, answering nothing more
    while (!stop) {
      pollfd next{listener.Fd(), POLLIN, 0};
      if (::poll(&next, 1, 50) != 1) continue;
      Socket source = AcceptTcp(listener);
      char request[4096];
      if (::recv(source.Fd(), request, sizeof request, 0) <= 0) continue;
      const char half[] = "HTTP/1.0 200 OK\r\nServer: Ice";
      ::send(source.Fd(), half, sizeof half - 1, MSG_NOSIGNAL);
      answered.push_back(std::move(source));
    }
  }

  Socket listener;
  Socket waiting;
  std::atomic<bool> stop{false};
  std::thread answering;
};

TEST(StreamPlayerSilentIcecast, OpenAndPlayGiveUpOnTheLoginAndSayWhy) {
  const struct {
    const char* name;
    Silence how;
  } cases[] = {{"never answers", Silence::NeverAnswers},
               {"half a header", Silence::HalfAHeader},
               {"queue full", Silence::QueueFull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SilentIcecast icecast(c.how);
    const std::string at = "127.0.0.1:" + std::to_string(icecast.Port());
    CStreamSettings s;
    s.StreamUrl = "http://" + at + "/m";
    s.StreamPassword = "p";
    StreamTimings timings = FastTimings();
    timings.icecastTimeout = 1s;
    auto adapter = new RecordingAdapter;
    StreamPlayer player(s, adapter, timings);  // returns: the open gave up
    EXPECT_FALSE(player.IsConnected());
    const std::vector<std::string> failed = {
        "Icecast at " + at + " did not answer the login within 1 s",
        "shout_open() failed! Is the Icecast server running?"};
    EXPECT_EQ(adapter->Errors(), failed);
    player.SetFile("/nothing.mp3");
    EXPECT_FALSE(player.Play());  // it tries again, and gives up again
    EXPECT_EQ(adapter->Errors().size(), 2 * failed.size());
    EXPECT_EQ(player.GetState(), PLAYER_STOPPED);
  }
}

}  // namespace
