// The jukebox end to end with sound: the real zubStation program streams a service's queue to a
// private Icecast, a listener hears it, and the owner receives the pushes of each song's end.
#include <gtest/gtest.h>

#include <filesystem>

#include "ServerTestClient.h"
#include "StationProcess.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "station/server/tools/DemoDatabase.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
using Notifications = std::vector<PushListener::Notification>;

const char* const kUser = "user secret";
constexpr int kFrequencies[] = {440, 660, 880};

bool Has(const Notifications& received, int32_t code) {
  for (const auto& n : received)
    if (n.code == code) return true;
  return false;
}

class StreamingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(databases);
    for (int i = 0; i < 3; ++i) {
      zubtest::ToneSpec tone;
      tone.frequency = kFrequencies[i];
      tone.seconds = 2;
      tone.artist = "Qorvindale";
      tone.title = "Tone " + std::to_string(kFrequencies[i]);
      ASSERT_TRUE(zubtest::MakeToneMp3(music + "/song" + std::to_string(i) + ".mp3", tone));
    }
    WriteDemoDatabase(databases + "/demo.zubdb", music);
    StationConfig config;
    config.userPassword = kUser;
    config.icecastPassword = icecast.SourcePassword();
    config.databaseFolder = databases;
    config.port = pushes.ServerPort();
    station = std::make_unique<StationProcess>(temp.Path(), config);
  }

  OpenReply Open() {
    OpenRequest request;
    request.stream.StreamUrl = icecast.Url();
    // The songs go out as they are: no transcoding needed for these tests.
    request.stream.StreamBitrate = STREAM_UNCHANGED;
    request.stream.StreamSampleRate = STREAM_UNCHANGED;
    request.stream.StreamAudioFormat = STREAM_UNCHANGED;
    return client.OpenService(request);
  }

  // Auto fill keeps two songs queued, round and round the three songs; then play.
  void FillAndPlay() {
    client.SetInt(CMD_SET_REPEAT, 1);
    client.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
    client.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PLAYING);
  }

  zubtest::TestIcecast icecast{"icecast source secret"};
  zubtest::TempFolder temp;
  const std::string music = temp.Path() + "/music";
  const std::string databases = temp.Path() + "/db";
  PushListener pushes{kUser, "mount"};
  TestClient client{pushes.ServerPort(), "alpha", kUser, "mount"};
  std::unique_ptr<StationProcess> station;
};

TEST_F(StreamingTest, PlaysTheQueueAndPushesEachSongEnd) {
  Open();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  FillAndPlay();
  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();

  // The end of the first song: its removal, then what auto fill added in its place.
  ASSERT_TRUE(pushes.WaitFor(
      [](const Notifications& r) { return Has(r, NOTIFY_HEAD_REMOVED); }, 10s)) << station->Log();
  const Notifications received = pushes.Received();
  EXPECT_EQ(received[0].code, NOTIFY_ENTRIES_ADDED);  // the first fill: songs 0 and 1
  EXPECT_EQ(received[0].ints, (std::vector<int32_t>{0, 1}));
  ASSERT_TRUE(pushes.WaitFor(
      [](const Notifications& r) {
        return r.size() >= 3 && r[1].code == NOTIFY_HEAD_REMOVED && r[1].ints[0] == 1 &&
               r[2].code == NOTIFY_ENTRIES_ADDED && r[2].ints == std::vector<int32_t>{2};
      },
      5s));
  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 660", 5s));

  // What the listener heard is the songs' tones.
  const double frequency = zubtest::ToneFrequency(zubtest::DecodeMp3(listener.Audio()));
  EXPECT_TRUE(std::abs(frequency - 440) < 15 || std::abs(frequency - 660) < 15) << frequency;
  EXPECT_EQ(listener.Header("Content-Type"), "audio/mpeg");
}

TEST_F(StreamingTest, RestartWhileStreamingGivesAFreshServiceThatStreamsAgain) {
  Open();
  {
    zubtest::TestListener listener(icecast.Port(), "/mount");
    ASSERT_TRUE(listener.Start());
    FillAndPlay();
    ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();
  }
  EXPECT_EQ(client.Restart(), 0);
  const OpenReply reopened = Open();
  EXPECT_EQ(reopened.hadPlayer, 0);
  EXPECT_TRUE(reopened.queue.empty());
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start(20s)) << station->Log();
  client.Add({2});
  client.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PLAYING);
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 880", 15s)) << station->Log();
  EXPECT_EQ(station->Stop(), 0);
}

TEST_F(StreamingTest, SleepTimerOfOneMinuteStopsPlaybackAndPushesTheMinutesLeft) {
  const OpenReply opened = Open();
  EXPECT_EQ(opened.minutesLeft, NO_TIMER_MINUTES);
  FillAndPlay();
  client.SetInt(CMD_SET_TIMER_MINUTES, 1);
  client.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP);
  auto minutesPushed = [](int32_t value) {
    return [value](const Notifications& r) {
      for (const auto& n : r)
        if (n.code == NOTIFY_MINUTES_LEFT && n.ints[0] == value) return true;
      return false;
    };
  };
  ASSERT_TRUE(pushes.WaitFor(minutesPushed(1), 5s));
  // The timer fires at the first song end a minute or more after it started.
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 80s))
      << station->Log();
  EXPECT_TRUE(pushes.WaitFor(minutesPushed(NO_TIMER_MINUTES), 5s));
  const std::vector<ServiceRecord> records = client.ListServices();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timerMode, TIMER_OFF);
  EXPECT_EQ(station->PowerOffs(), 0);
}

}  // namespace
