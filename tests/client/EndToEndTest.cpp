// zubPlayer's command code against the real zubStation program and a real Icecast: it opens a
// service, queues a song and plays it, and a listener on the service's mount hears it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "client/ClientCommands.h"
#include "client/NotifyListener.h"
#include "client/PlayerTools.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "tools/DemoDatabase.h"
#include "tests/client/RealStation.h"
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
    const std::string music = temp.Path() + "/music";
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(temp.Path() + "/db");
    for (const int frequency : {440, 880}) {
      zubtest::ToneSpec tone;
      tone.frequency = frequency;
      tone.seconds = 4;
      tone.artist = "Qorvindale";
      tone.title = "Tone " + std::to_string(frequency);
      ASSERT_TRUE(zubtest::MakeToneMp3(music + "/tone" + std::to_string(frequency) + ".mp3", tone));
    }
    WriteDemoDatabase(temp.Path() + "/db/demo.zubdb", music);
    station = std::make_unique<zubtest::RealStation>(temp.Path() + "/station", temp.Path() + "/db", icecast);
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

// zubStation's own pushes reach the client's listener: refused for another service, then timer
// minutes, auto-filled entries, finished songs and the stop at the end of the queue.
TEST_F(EndToEndTest, TheListenerFollowsTheServersPushes) {
  std::mutex mutex;
  std::condition_variable changed;
  std::string listenedService = "elsewhere";
  PlaylistBatch playlist;  // every batch, merged
  std::vector<Notification> player;
  CNotifyListener::Hooks hooks;
  hooks.settings = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    CConnectionSettings copy = settings;
    copy.Mountpoint = listenedService;
    return copy;
  };
  hooks.playlistBatch = [&](PlaylistBatch batch) {
    std::lock_guard<std::mutex> lock(mutex);
    playlist.headRemovals += batch.headRemovals;
    playlist.entries.insert(playlist.entries.end(), batch.entries.begin(), batch.entries.end());
    changed.notify_all();
  };
  hooks.playerChange = [&](const Notification& n) {
    std::lock_guard<std::mutex> lock(mutex);
    player.push_back(n);
    changed.notify_all();
  };
  hooks.cannotListen = [] { ADD_FAILURE() << "cannot listen"; };
  CNotifyListener listener(std::move(hooks));
  auto waitFor = [&](const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, done);
  };

  std::vector<FileEntry> files;
  OpenService(settings, stream, -1, {[&](const std::vector<FileEntry>& f) { files = f; }, [](auto&) {}, [](auto&) {}});
  ASSERT_EQ(files.size(), 2u);

  // A push for a service this client does not listen for is refused and changes nothing.
  ExchangeCommandValue(settings, CMD_SET_TIMER_MINUTES, 30, false);
  ExchangeCommandValue(settings, CMD_SET_TIMER_MODE, TIMER_STOP, false);
  std::this_thread::sleep_for(1500ms);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(player.empty());
    listenedService = settings.Mountpoint;
  }
  ExchangeCommandValue(settings, CMD_SET_TIMER_MODE, TIMER_OFF, false);
  ASSERT_TRUE(waitFor([&] { return !player.empty(); })) << station->process->Log();
  EXPECT_EQ(player[0], (Notification{NOTIFY_MINUTES_LEFT, {}, NO_TIMER_MINUTES}));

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
  ASSERT_TRUE(waitFor([&] { return player.size() == 2 && playlist.headRemovals == 2; })) << station->process->Log();
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(player[1].code, NOTIFY_STOPPED);
  EXPECT_EQ(playlist.headRemovals, 2);
  for (const FileEntry& entry : playlist.entries)
    EXPECT_TRUE(entry == files[0] || entry == files[1]) << entry.name;
}

}  // namespace
