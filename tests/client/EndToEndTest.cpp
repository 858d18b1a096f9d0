// zubPlayer's command code against the real zubStation program and a real Icecast: it opens a
// service, queues a song and plays it, and a listener on the service's mount hears it.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/ClientCommands.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "tools/DemoDatabase.h"
#include "tests/client/RealStation.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(EndToEndTest, OpensAServiceQueuesASongAndAListenerHearsIt) {
  zubtest::TestIcecast icecast("e2e source secret");
  ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
  zubtest::TempFolder temp;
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

  const zubtest::RealStation station(temp.Path() + "/station", temp.Path() + "/db", icecast);
  const CConnectionSettings settings = station.Settings("e2e", "demo");
  CStreamSettings stream;
  stream.StreamUrl = icecast.Url();
  stream.StreamBitrate = STREAM_UNCHANGED;
  stream.StreamSampleRate = STREAM_UNCHANGED;
  stream.StreamAudioFormat = STREAM_UNCHANGED;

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
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 880", 15s)) << station.process->Log();
  EXPECT_TRUE(listener.WaitForBytes(20000, 15s));

  // Joining again finds the player and the song playing.
  OpenService(settings, stream, -1, {[](auto&) {}, [&](const std::vector<FileEntry>& q) { queue = q; },
                                     [&](const ServiceState& s) { state = s; }});
  EXPECT_EQ(state.playerState, PLAYER_PLAYING);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0], song);
  ExchangeCommand(settings, CMD_RELEASE_SERVICE, false);
}

}  // namespace
