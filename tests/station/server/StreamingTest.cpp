// The jukebox end to end with sound: the real zubStation program streams a service's queue to a
// private Icecast, a listener hears it, and the owner receives the pushes of each song's end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "ServerTestClient.h"
#include "StationProcess.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "tools/DemoDatabase.h"
#include "tests/support/HeldLink.h"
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

int Stops(const Notifications& received) {
  int stops = 0;
  for (const auto& n : received) stops += n.code == NOTIFY_STOPPED;
  return stops;
}

int HeadsRemoved(const Notifications& received) {
  int removed = 0;
  for (const auto& n : received)
    if (n.code == NOTIFY_HEAD_REMOVED) removed += n.ints[0];
  return removed;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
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
    StartStation();
  }

  // zubStation reaches Icecast at icecastPort (a link in front of it), or else directly.
  void StartStation(const std::vector<std::string>& environment = {}, int icecastPort = 0) {
    station.reset();
    StationConfig config;
    config.userPassword = kUser;
    config.icecastPassword = icecast.SourcePassword();
    config.icecastPort = icecastPort ? icecastPort : icecast.Port();
    streamUrl = "http://127.0.0.1:" + std::to_string(config.icecastPort);
    config.databaseFolder = databases;
    config.port = pushes.ServerPort();
    config.environment = environment;
    station = std::make_unique<StationProcess>(temp.Path(), config);
  }

  // Most tests send the songs as they are; the default settings transcode every song.
  OpenReply Open(bool transcoded = false) {
    OpenRequest request;
    request.stream.StreamUrl = streamUrl;
    if (!transcoded) {
      request.stream.StreamBitrate = STREAM_UNCHANGED;
      request.stream.StreamSampleRate = STREAM_UNCHANGED;
      request.stream.StreamAudioFormat = STREAM_UNCHANGED;
    }
    return client.OpenService(request);
  }

  void Play() { client.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PLAYING); }

  // Another service of the same owner, with the default stream options (they transcode) or
  // those given.
  TestClient OpenOther(const std::string& service, CStreamSettings stream = CStreamSettings()) {
    TestClient other(pushes.ServerPort(), "alpha", kUser, service);
    OpenRequest request;
    request.stream = std::move(stream);
    request.stream.StreamUrl = streamUrl;
    other.OpenService(request);
    return other;
  }

  // Waits until pred holds, asking every 20 ms.
  static bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Auto fill keeps two songs queued, round and round the three songs; then play.
  void FillAndPlay() {
    client.SetInt(CMD_SET_REPEAT, 1);
    client.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
    Play();
  }

  zubtest::TestIcecast icecast{"icecast source secret"};
  std::string streamUrl;  // where zubStation reaches Icecast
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

// The only song ends and the player stops while the owner takes no push (its listener refuses the
// password, or holds the push unanswered); the owner then queues songs and plays. Once pushes get
// through, the owner learns of the song that left the queue, but not of the stop that its Play
// overtook: that would show the player stopped while the stream plays.
TEST_F(StreamingTest, AStopThatTheOwnersPlayOvertookIsNotPushedAfterIt) {
  PushListener::Gate gate;
  struct Case {
    const char* what;
    std::function<bool()> blockUntilTheSongEnds;
    std::function<void()> unblock;
  } cases[] = {
      {"refused",
       [&] {
         const int refused = pushes.Refused();
         pushes.SetPassword("not yet");
         Play();
         // Tried again at least once: the stop that follows the song's end is recorded by then.
         return pushes.WaitForRefused(refused + 2, 20s);
       },
       [&] { pushes.SetPassword(kUser); }},
      {"held",
       [&] {
         pushes.Hold({gate.Step(), nullptr});
         Play();
         return gate.WaitHeld(20s);
       },
       [&] {
         pushes.Hold({});
         gate.Release();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = pushes.Received().size();
    EXPECT_EQ(Open().hadPlayer, 0);
    zubtest::TestListener listener(icecast.Port(), "/mount");
    ASSERT_TRUE(listener.Start()) << station->Log();
    client.Add({0});
    ASSERT_TRUE(c.blockUntilTheSongEnds()) << station->Log();
    client.Add({1, 2, 1});
    Play();
    c.unblock();
    client.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP);  // its minutes are pushed after the rest
    ASSERT_TRUE(pushes.WaitFor(
        [&](const Notifications& r) {
          return std::any_of(r.begin() + static_cast<std::ptrdiff_t>(before), r.end(),
                             [](const auto& n) { return n.code == NOTIFY_MINUTES_LEFT; });
        },
        20s))
        << station->Log();
    EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 660", 10s)) << station->Log();
    const Notifications received = pushes.Received();
    std::vector<int32_t> codes;
    for (size_t i = before; i < received.size() && codes.size() < 2; ++i) codes.push_back(received[i].code);
    EXPECT_EQ(codes, (std::vector<int32_t>{NOTIFY_HEAD_REMOVED, NOTIFY_MINUTES_LEFT}));
    EXPECT_EQ(received[before].ints, std::vector<int32_t>{1});
    EXPECT_EQ(client.Restart(), 0);
  }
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

TEST_F(StreamingTest, SongsThatCannotBePlayedAreReportedOnceAndTheQueueMovesOn) {
  // A good song with a cover picture larger than 256 KiB in its ID3v2 tag, and a damaged file.
  const std::string cover = temp.Path() + "/cover.png";
  ASSERT_TRUE(zubtest::MakeCoverPicture(cover));
  ASSERT_GT(std::filesystem::file_size(cover), 300u * 1024);
  zubtest::ToneSpec tone;
  tone.frequency = 550;
  tone.seconds = 4;
  tone.artist = "Qorvindale";
  tone.title = "Tone cover";
  tone.cover = cover;
  ASSERT_TRUE(zubtest::MakeToneMp3(music + "/x-cover.mp3", tone));
  zubtest::WriteFile(music + "/y-damaged.mp3", std::string(50000, '\x11'));
  WriteDemoDatabase(databases + "/demo.zubdb", music);  // they are files 3 and 4
  Open();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log() << icecast.ErrorLog();
  client.Add({3, 4, 1});
  Play();

  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone cover", 10s)) << station->Log();
  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 660", 15s)) << station->Log();
  const std::string coverSong = listener.Audio();
  EXPECT_NEAR(zubtest::ToneFrequency(zubtest::DecodeMp3(coverSong)), 550, 15);
  // The stream carries the song's sound, not its tag with the picture (which can cost listeners
  // their sync).
  EXPECT_EQ(coverSong.find(std::string("ID3\x03\x00", 5)), std::string::npos);
  // Each of the three songs left the queue, then the empty queue stopped the player.
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 10s))
      << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 3);
  EXPECT_EQ(Count(station->Log(), "y-damaged.mp3"), 1) << station->Log();
}

TEST_F(StreamingTest, ASongThatIsNoLongerARegularFileIsSkippedAndTheServiceStaysStoppable) {
  // Songs that became something else after the database was made: a FIFO that nobody writes
  // to (opening it for reading would wait for a writer for ever) and a folder.
  zubtest::WriteFile(music + "/x-fifo.mp3", "");
  zubtest::WriteFile(music + "/y-folder.mp3", "");
  WriteDemoDatabase(databases + "/demo.zubdb", music);  // they are files 3 and 4
  std::filesystem::remove(music + "/x-fifo.mp3");
  ASSERT_EQ(::mkfifo((music + "/x-fifo.mp3").c_str(), 0644), 0);
  std::filesystem::remove(music + "/y-folder.mp3");
  std::filesystem::create_directory(music + "/y-folder.mp3");
  Open(true);
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  client.Add({3, 4, 1});
  Play();

  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 660", 20s)) << station->Log();
  EXPECT_TRUE(pushes.WaitFor([](const Notifications& r) { return HeadsRemoved(r) >= 2; }, 5s));
  const std::string log = station->Log();
  EXPECT_EQ(Count(log, "x-fifo.mp3"), 1) << log;
  EXPECT_EQ(Count(log, "y-folder.mp3"), 1) << log;
  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(station->Stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

TEST_F(StreamingTest, SongsThatCannotBeOpenedAreLoggedOnceEach) {
  // Gone since the database was made, or (for a user other than root) not readable; one name
  // carries a line break, which must not begin a line of the log.
  zubtest::WriteFile(music + "/x-gone\nwarning 108 forged.mp3", "");
  zubtest::WriteFile(music + "/y-locked.mp3", "");
  WriteDemoDatabase(databases + "/demo.zubdb", music);  // files 3 and 4
  std::filesystem::remove(music + "/x-gone\nwarning 108 forged.mp3");
  ASSERT_EQ(::chmod((music + "/y-locked.mp3").c_str(), 0), 0);
  const bool locked = ::geteuid() != 0;  // root reads it all the same: it is then damaged
  Open();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  client.Add({3, 4, 3, 1});
  Play();

  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 660", 20s)) << station->Log();
  const std::string log = station->Log();
  EXPECT_EQ(Count(log, "Cannot open " + music + "/x-gone\\x0awarning 108 forged.mp3: No such file or directory"), 2) << log;
  EXPECT_EQ(log.find("\nwarning 108 forged"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "y-locked.mp3"), 1) << log;
  if (locked) {
    EXPECT_EQ(Count(log, "Cannot open " + music + "/y-locked.mp3: Permission denied"), 1) << log;
  }
}

TEST_F(StreamingTest, ARefusedStreamUrlIsExplainedAndACorrectedOneStreamsAtOnce) {
  // Icecast's port at another address of this machine: nothing streams, and the log says why.
  OpenRequest wrong;
  wrong.stream = icecast.PassThroughStream();
  wrong.stream.StreamUrl = "http://127.0.0.2:" + std::to_string(icecast.Port());
  EXPECT_THROW(client.OpenService(wrong), CSockException);  // closed after the settings
  const std::string accepted = "http://127.0.0.1:" + std::to_string(icecast.Port());
  EXPECT_TRUE(station->WaitForLog(
      "Error: stream of service mount refused: the Stream URL \"" + wrong.stream.StreamUrl +
          "\" names the host \"127.0.0.2\", which is 127.0.0.2, not the Icecast address "
          "127.0.0.1. The Icecast password is only sent to " + accepted +
          ": set zubPlayer's Stream URL to it, or zubStation's settings IcecastAddress and "
          "IcecastPort to where Icecast listens.",
      5s))
      << station->Log();

  // The corrected URL streams right away, from the same zubStation.
  Open();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  client.Add({0});
  Play();
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();
  EXPECT_EQ(station->Log().find("Is the Icecast server running?"), std::string::npos) << station->Log();
}

TEST_F(StreamingTest, WithoutItsDecoderEachSongIsReportedOnceAndSkipped) {
  // Every program the service runs, except madplay.
  zubtest::TempFolder bin;
  for (const char* program : {"lame", "oggenc", "oggdec"})
    ASSERT_EQ(::symlink(zubtest::FindProgram(program).c_str(), bin.File(program).c_str()), 0);
  StartStation({"PATH=" + bin.Path()});
  Open(true);
  // The pause file needs the decoder too: its failure is reported once, not on every pass.
  ASSERT_TRUE(station->WaitForLog("Cannot start madplay", 10s));
  client.Add({0, 1});
  Play();
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 10s))
      << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 2);
  // Stopped, the service is back on the pause file, which fails quietly now; the next song
  // comes after such a pass and is reported.
  client.Add({2});
  Play();
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Stops(r) == 2; }, 20s))
      << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 3);
  EXPECT_EQ(Count(station->Log(), "Cannot start madplay"), 4) << station->Log();
}

// A Pause that comes while the song is still being opened (here Icecast is slow to take its
// title, as over a slow link) pauses the song: the next Pause resumes it, and it plays whole
// before it counts as finished.
TEST_F(StreamingTest, APauseWhileTheSongOpensPausesItAndTheNextPauseResumesIt) {
  zubtest::HeldLink slowLink(icecast.Port(), "GET /admin/metadata");
  StartStation({}, slowLink.Port());
  Open();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  client.Add({0});
  Play();
  ASSERT_TRUE(slowLink.WaitForHeld(1, 10s)) << station->Log();  // the song opens
  client.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PAUSED);
  slowLink.Release();
  // Open now, and paused: the pause file streams under the song's title.
  ASSERT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();
  const size_t pausedAt = listener.AudioBytes();
  ASSERT_TRUE(listener.WaitForBytes(pausedAt + 16000, 10s)) << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 0);

  client.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PAUSED);
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 15s))
      << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 1);
  const zubtest::Pcm heard = zubtest::DecodeMp3(listener.Audio().substr(pausedAt));
  EXPECT_NEAR(zubtest::ToneFrequency(heard), 440, 15) << station->Log();
  EXPECT_GT(zubtest::SoundSeconds(heard), 1.8) << station->Log();  // all of its 2 s
}

// Services that transcode and have nothing to play loop their pause file: it is encoded once for
// their stream options and sent from memory, so they hold no transcoding slot and start no
// decoder, and a song plays even while they outnumber the slots.
TEST_F(StreamingTest, IdleServicesHoldNoTranscodingSlotAndLeaveThemToSongs) {
  zubtest::TempFolder bin;
  const std::string started = zubtest::CountingWrapper(bin, "madplay");  // a line a decoder
  StartStation({"ZUB_TRANSCODE_SLOTS=2", "PATH=" + bin.Path() + ":" + std::getenv("PATH")});
  for (const char* name : {"idle0", "idle1", "idle2", "idle3"}) OpenOther(name);
  zubtest::TestListener idleListener(icecast.Port(), "/idle0");
  ASSERT_TRUE(idleListener.Start()) << station->Log();
  ASSERT_TRUE(idleListener.WaitForBytes(1000, 10s)) << station->Log();

  Open(true);
  zubtest::TestListener listener(icecast.Port(), "/mount");
  EXPECT_TRUE(listener.Start()) << station->Log();  // its pause file streams
  client.Add({0});
  Play();
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 15s))
      << station->Log();
  EXPECT_NEAR(zubtest::ToneFrequency(zubtest::DecodeMp3(listener.Audio())), 440, 15)
      << station->Log();
  // Several passes of the pause file went by on the idle services meanwhile.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto arrivals = idleListener.Arrivals();
        return !arrivals.empty() && arrivals.back().first >= 5;
      },
      15s));
  EXPECT_EQ(station->Log().find("are being transcoded already"), std::string::npos)
      << station->Log();
  // One decoder for the pause file of all five services, one for the song; none runs now.
  EXPECT_EQ(Count(zubtest::ReadFile(started), "\n"), 2);
  EXPECT_EQ(zubtest::ChildProcessCount(station->Pid()), 0);
}

// Stream options that transcode, all different from each other and from the default ones: MP3
// at every bit rate, MPEG-1 sample rate and channel count, then Ogg at every quality.
std::vector<CStreamSettings> DistinctTranscodings(size_t count) {
  std::vector<CStreamSettings> all;
  const CStreamSettings defaults;
  for (const char* rate : {"32000", "44100", "48000"})
    for (const char* bitrate : {"32", "40", "48", "56", "64", "80", "96", "112", "128", "160",
                                "192", "224", "256", "320"})
      for (const char* channels : {"Mono", "Stereo"}) {
        CStreamSettings s;
        s.StreamBitrate = bitrate;
        s.StreamSampleRate = rate;
        s.StreamAudioFormat = channels;
        if (s.StreamBitrate == defaults.StreamBitrate &&
            s.StreamSampleRate == defaults.StreamSampleRate &&
            s.StreamAudioFormat == defaults.StreamAudioFormat)
          continue;
        all.push_back(s);
      }
  for (const char* rate : {"22050", "44100", "48000"})
    for (int quality = 0; quality <= 10; ++quality)
      for (const char* channels : {"Mono", "Stereo"}) {
        CStreamSettings s;
        s.StreamFormat = "ogg";
        s.StreamOggQuality = std::to_string(quality);
        s.StreamSampleRate = rate;
        s.StreamAudioFormat = channels;
        all.push_back(s);
      }
  all.resize(std::min(count, all.size()));
  return all;
}

// As many services as zubStation runs, each with stream options of its own, the others idle:
// each pause encoding is made once, idle services then start no decoder and take no slot
// however many there are, and the song of the one that plays finds a slot.
TEST_F(StreamingTest, EveryServiceOfAFullServerEncodesItsPauseFileOnce) {
  zubtest::TempFolder bin;
  const std::string started = zubtest::CountingWrapper(bin, "madplay");  // a line a decoder
  StartStation({"PATH=" + bin.Path() + ":" + std::getenv("PATH")});
  const std::vector<CStreamSettings> options = DistinctTranscodings(99);
  ASSERT_EQ(options.size(), 99u);
  for (size_t i = 0; i < options.size(); ++i) OpenOther("idle" + std::to_string(i), options[i]);
  Open(true);  // the hundredth service, with the default options
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  // Every service streams its pause file: one decoder for each, and no more while they go on.
  ASSERT_TRUE(WaitUntil([&] { return Count(zubtest::ReadFile(started), "\n") >= 100; }, 60s))
      << station->Log();
  ASSERT_TRUE(WaitUntil([&] { return icecast.SourceCount() == 100; }, 60s)) << station->Log();
  const int refusalsBefore = Count(station->Log(), "are being transcoded already");
  zubtest::TestListener first(icecast.Port(), "/idle0");  // the least recently encoded
  ASSERT_TRUE(first.Start()) << station->Log();
  ASSERT_TRUE(first.WaitForBytes(3 * 2 * 32000 / 8, 30s)) << station->Log();  // three passes
  EXPECT_EQ(Count(zubtest::ReadFile(started), "\n"), 100) << station->Log();

  client.Add({0});
  Play();
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 30s))
      << station->Log();
  EXPECT_NEAR(zubtest::ToneFrequency(zubtest::DecodeMp3(listener.Audio())), 440, 15)
      << station->Log();
  EXPECT_EQ(Count(zubtest::ReadFile(started), "\n"), 101) << station->Log();
  EXPECT_EQ(Count(station->Log(), "are being transcoded already"), refusalsBefore)
      << station->Log();
}

// A song that finds every transcoding slot taken (by another service's song) is skipped, and the
// log names it; the service's pause file needs no slot meanwhile.
TEST_F(StreamingTest, ASongSkippedForWantOfATranscodingSlotIsNamed) {
  zubtest::ToneSpec tone;
  tone.frequency = 330;
  tone.seconds = 15;
  tone.artist = "Qorvindale";
  tone.title = "Long tone";
  ASSERT_TRUE(zubtest::MakeToneMp3(music + "/z-long.mp3", tone));
  WriteDemoDatabase(databases + "/demo.zubdb", music);  // it is file 3
  StartStation({"ZUB_TRANSCODE_SLOTS=1"});
  Open(true);
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  ASSERT_TRUE(listener.WaitForBytes(1000, 10s)) << station->Log();
  TestClient other = OpenOther("other");
  other.Add({3});
  other.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PLAYING);
  ASSERT_TRUE(WaitUntil([&] { return zubtest::ChildProcessCount(station->Pid()) == 2; }, 10s))
      << station->Log();  // its decoder and encoder

  client.Add({1});
  Play();
  ASSERT_TRUE(pushes.WaitFor([](const Notifications& r) { return Has(r, NOTIFY_STOPPED); }, 10s))
      << station->Log();
  EXPECT_EQ(HeadsRemoved(pushes.Received()), 1);
  const std::string log = station->Log();
  EXPECT_EQ(
      Count(log, "Cannot play " + music + "/song1.mp3: 1 songs are being transcoded already"), 1)
      << log;
  EXPECT_EQ(log.find("Cannot play __zubStationPauseStream__.mp3"), std::string::npos) << log;
}

TEST_F(StreamingTest, AnIcecastThatNeverAnswersHoldsNoCommandForEverAndTheServiceStreamsOnceItAnswers) {
  // In Icecast's place, a program that takes connections and answers nothing, as a stopped
  // Icecast does. Once its queue of connections is full, connecting gets no answer either.
  icecast.Stop();
  Socket silent;
  ASSERT_TRUE(ListenTcp(icecast.Port(), &silent));
  // The open gives up on the login, says so, and answers.
  EXPECT_EQ(Open().hadPlayer, 0);
  EXPECT_TRUE(station->WaitForLog("Icecast at 127.0.0.1:" + std::to_string(icecast.Port()) +
                                      " did not answer the login within 5 s",
                                  5s))
      << station->Log();
  client.Add({0});

  // Plays sent one after the other: the one that runs waits for the login again (a bounded
  // time); the others wait their turn a bounded time, or are given up at once when too many
  // wait. Every one ends, and the server's threads do not grow with them.
  const WireTimeoutForTest patient(120s);
  const int before = station->Threads();
  int most = before;
  std::vector<Socket> plays;
  for (int i = 0; i < 40; ++i) {
    Socket play = client.Command(CMD_SET_PLAYER_STATUS);
    SendInt(play, PLAYER_PLAYING);
    plays.push_back(std::move(play));
    most = std::max(most, station->Threads());
  }
  for (const Socket& play : plays) {
    EXPECT_TRUE(TestClient::ClosedByPeer(play));
    most = std::max(most, station->Threads());
  }
  // The one running, 16 waiting, and a few given up on their way out.
  EXPECT_LE(most, before + 1 + 16 + 4) << "threads before the plays " << before;
  EXPECT_TRUE(station->WaitForLog("Error: service mount is busy with another command", 5s))
      << station->Log();

  silent.Close();
  ASSERT_TRUE(icecast.Start());
  Play();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();
}

TEST_F(StreamingTest, AServiceOpenedWhileIcecastIsDownStreamsOnceItRuns) {
  icecast.Stop();
  Open();
  ASSERT_TRUE(station->WaitForLog("shout_open() failed! Is the Icecast server running?", 5s));
  client.Add({0});
  for (int i = 0; i < 3; ++i) Play();  // each one fails: nothing to connect to
  ASSERT_TRUE(icecast.Start());
  Play();
  zubtest::TestListener listener(icecast.Port(), "/mount");
  ASSERT_TRUE(listener.Start()) << station->Log();
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 440", 10s)) << station->Log();
}

}  // namespace
