// The preview player against a real mpv (null audio and video) on one-second songs.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "manager/WinAudioPlayer.h"
#include "tests/manager/MpvTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"

namespace zubtest {
namespace {

using namespace std::chrono_literals;

// Stands for the GUI's event loop: it polls the watched descriptor and calls back, as the loop's
// watch does.
struct Loop {
  int descriptor = -1;
  std::function<void()> readable;

  DescriptorWatcher Watcher() {
    return [this](int fd, std::function<void()> callback) {
      descriptor = fd;
      readable = std::move(callback);
      struct Watch : DescriptorWatch {
        explicit Watch(Loop* loop) : loop(loop) {}
        ~Watch() override { loop->descriptor = -1; }
        Loop* loop;
      };
      return std::make_unique<Watch>(this);
    };
  }
  // Runs the loop until done() or the time is up; done() is asked after every callback.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      if (descriptor < 0) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      pollfd p{descriptor, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) readable();
    }
    return true;
  }
  // Runs the loop for a while, for reports that must not come.
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }
};

struct Recorder : PlayerNotificationAdapter {
  explicit Recorder(std::vector<std::string>* log) : log(log) {}
  void OnPlay() override { log->push_back("play"); }
  void OnPause() override { log->push_back("pause"); }
  void OnStop() override { log->push_back("stop"); }
  void OnShuffle() override { log->push_back("shuffle"); }
  void OnSongFinished() override { log->push_back("finished"); }
  void OnError(const std::string& text) override { log->push_back("error: " + text); }
  std::vector<std::string>* log;
};

class WinAudioPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(MakeSong(dir.File("one.mp3"), 440));
    ASSERT_TRUE(MakeSong(dir.File("two.mp3"), 660));
  }
  std::unique_ptr<WinAudioPlayer> MakePlayer(std::vector<std::string> command = {}) {
    if (command.empty()) {
      command = {"mpv", "--idle=yes", "--no-terminal"};
      for (const std::string& o : QuietMpvOptions()) command.push_back(o);
    }
    return std::make_unique<WinAudioPlayer>(new Recorder(&log), loop.Watcher(), command);
  }
  bool Logged(const std::string& entry) const {
    return std::count(log.begin(), log.end(), entry) > 0;
  }

  TempFolder dir;
  Loop loop;
  std::vector<std::string> log;
};

TEST_F(WinAudioPlayerTest, EachSongEndsOnceAndOurOwnStopIsNotEchoed) {
  auto player = MakePlayer();
  EXPECT_FALSE(player->IsRunning());  // mpv starts with the first preview, not before
  player->SetFile(dir.File("one.mp3").c_str());
  ASSERT_TRUE(player->Play());
  EXPECT_EQ(player->GetState(), PLAYER_PLAYING);
  ASSERT_TRUE(loop.RunUntil([&] { return !log.empty(); })) << "no end of song";
  EXPECT_EQ(log, std::vector<std::string>{"finished"});
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);

  // The owner plays the next song from inside the report, as the main window does.
  player->SetFile(dir.File("two.mp3").c_str());
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(loop.RunUntil([&] { return log.size() == 2; }));
  loop.RunFor(300ms);
  EXPECT_EQ(log, (std::vector<std::string>{"finished", "finished"}));

  // Stopped by us while playing, and a song replaced by another: neither is reported.
  player->SetFile(dir.File("one.mp3").c_str());
  ASSERT_TRUE(player->Play());
  player->SetFile(dir.File("two.mp3").c_str());
  ASSERT_TRUE(player->Play());
  loop.RunFor(200ms);
  player->Stop();
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);
  loop.RunFor(1500ms);
  EXPECT_EQ(log.size(), 2u) << log.back();
  EXPECT_TRUE(player->IsRunning());  // mpv waits idle for the next preview
}

TEST_F(WinAudioPlayerTest, WhatTheUserDoesInMpvIsReported) {
  // Long enough to be still playing when the keys arrive, on a busy machine too.
  ASSERT_TRUE(MakeSong(dir.File("long.mp3"), 440, 30));
  auto player = MakePlayer();
  player->SetFile(dir.File("long.mp3").c_str());
  ASSERT_TRUE(player->Play());
  MpvUser user(player->GetChannelPath());
  loop.RunFor(200ms);

  ASSERT_TRUE(user.Press("p"));  // pause in mpv
  ASSERT_TRUE(loop.RunUntil([&] { return Logged("pause"); }));
  EXPECT_EQ(player->GetState(), PLAYER_PAUSED);
  // Continued by us: the same file goes on where it was, unreported.
  ASSERT_TRUE(player->Play());
  EXPECT_EQ(player->GetState(), PLAYER_PLAYING);

  ASSERT_TRUE(user.Press(">"));  // mpv's "next" asks us for the next song
  ASSERT_TRUE(loop.RunUntil([&] { return Logged("finished"); }));
  EXPECT_TRUE(player->IsNextRequested());
  player->SetFile(dir.File("long.mp3").c_str());
  ASSERT_TRUE(player->Play());
  EXPECT_FALSE(player->IsNextRequested());
  loop.RunFor(200ms);

  ASSERT_TRUE(user.Press("STOP"));
  ASSERT_TRUE(loop.RunUntil([&] { return Logged("stop"); }));
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);
  EXPECT_EQ(log, (std::vector<std::string>{"pause", "finished", "stop"}));
}

TEST_F(WinAudioPlayerTest, ClosingMpvStopsAndTheNextPreviewStartsItAgain) {
  auto player = MakePlayer();
  player->SetFile(dir.File("one.mp3").c_str());
  ASSERT_TRUE(player->Play());
  const pid_t first = player->GetProcessId();
  const std::string socket = player->GetChannelPath();
  MpvUser user(socket);
  ASSERT_TRUE(user.Press("q"));
  ASSERT_TRUE(loop.RunUntil([&] { return !player->IsRunning() && Logged("stop"); }));
  EXPECT_EQ(::kill(first, 0), -1) << "mpv was not reaped";
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);

  player->SetFile(dir.File("two.mp3").c_str());
  ASSERT_TRUE(player->Play());
  EXPECT_NE(player->GetProcessId(), first);
  ASSERT_TRUE(loop.RunUntil([&] { return Logged("finished"); }));
}

TEST_F(WinAudioPlayerTest, OddPathsReachMpvAndUnplayableOnesAreReported) {
  // Quotes, a backslash, a line break and bytes that are not UTF-8 all travel escaped.
  const std::string odd = dir.File("a \"quoted\" \\ name\nwith caf\xe9.mp3");
  ASSERT_TRUE(MakeSong(odd));
  auto player = MakePlayer();
  player->SetFile(odd.c_str());
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(loop.RunUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"finished"});

  log.clear();
  WriteFile(dir.File("broken.mp3"), "not audio at all");
  player->SetFile(dir.File("broken.mp3").c_str());
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(loop.RunUntil([&] { return log.size() >= 2; }));
  EXPECT_EQ(log[0], "stop");
  EXPECT_EQ(log[1].rfind("error: mpv could not play the file '" + dir.File("broken.mp3") + "'.\n\n"
                         "mpv: unrecognized file format", 0),
            0u)
      << log[1];

  log.clear();
  player->SetFile("");
  EXPECT_FALSE(player->Play());
  EXPECT_EQ(log, std::vector<std::string>{"error: There is no file to play."});
}

// A sound output that cannot open fails every song alike: mpv's reason says so, not the file.
TEST_F(WinAudioPlayerTest, MpvsReasonForAFailureIsReported) {
  std::vector<std::string> command = {"mpv", "--idle=yes", "--no-terminal"};
  for (const std::string& o : QuietMpvOptions()) command.push_back(o);
  command.push_back("--ao=pcm");
  command.push_back("--ao-pcm-file=" + dir.File("no-such-folder/out.wav"));
  auto player = MakePlayer(command);
  player->SetFile(dir.File("one.mp3").c_str());
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(loop.RunUntil([&] { return log.size() >= 2; }));
  EXPECT_EQ(log[0], "stop");
  EXPECT_NE(log[1].find("mpv: audio output initialization failed"), std::string::npos) << log[1];
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);
}

TEST_F(WinAudioPlayerTest, AMissingMpvIsRefusedAndLeavesNothingBehind) {
  const int descriptors = OpenDescriptorCount();
  auto player = MakePlayer({"zubtest-no-such-player", "--idle=yes"});
  EXPECT_EQ(player->GetName(), "zubtest-no-such-player");
  player->SetFile(dir.File("one.mp3").c_str());
  EXPECT_FALSE(player->Play());
  player->Pause();
  player->Stop();
  player->SetShuffle(true);
  EXPECT_FALSE(player->IsRunning());
  EXPECT_EQ(player->GetState(), PLAYER_STOPPED);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(WinAudioPlayerTest, ClosingThePlayerEndsMpv) {
  const int descriptors = OpenDescriptorCount();
  auto player = MakePlayer();
  player->SetFile(dir.File("one.mp3").c_str());
  ASSERT_TRUE(player->Play());
  const pid_t pid = player->GetProcessId();
  const std::string socket = player->GetChannelPath();
  // The channel lies in a folder of its own that no other user can enter.
  struct stat folder;
  ASSERT_EQ(::stat(socket.substr(0, socket.rfind('/')).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  player.reset();
  EXPECT_FALSE(std::filesystem::exists(socket.substr(0, socket.rfind('/'))));
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(ChildProcessCount(), 0);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace zubtest
