// The stream player against a real Icecast, heard through a listener like a media player.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Wire.h"
#include "station/stream/Icecast.h"
#include "station/stream/StreamPlayer.h"
#include "station/stream/TranscodePipe.h"
#include "tests/station/stream/StreamTestAdapter.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tests/support/TestProcess.h"
#include "util/ByteOrder.h"

namespace {

using namespace std::chrono_literals;

const std::string U = "<unchanged>";

// Waits until pred holds, asking every 50 ms; false after timeout.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Until the listener has received audio `seconds` after it started.
bool WaitForArrivals(const zubtest::TestListener& listener, double seconds) {
  return WaitUntil(
      [&] {
        const auto arrivals = listener.Arrivals();
        return !arrivals.empty() && arrivals.back().first >= seconds;
      },
      30s);
}

bool Contains(const zubtest::TestListener& listener, const std::string& text) {
  return listener.Audio().find(text) != std::string::npos;
}

StreamTimings FastTimings() {
  StreamTimings t;
  t.idleTimeout = 1s;
  t.reconnectWait = 300ms;
  t.errorWait = 200ms;
  t.pipeStallTimeout = 2s;
  return t;
}

bool HasErrorContaining(const RecordingAdapter& adapter, const std::string& part) {
  for (const std::string& e : adapter.Errors())
    if (e.find(part) != std::string::npos) return true;
  return false;
}

// Every transcoding slot of this process, taken by pipes that give nothing, as by as many
// services transcoding their songs.
class TakenSlots {
public:
  TakenSlots() {
    std::string error;
    for (int i = 0; i < PIPE_SLOT_COUNT; ++i) {
      fds.push_back(PipeOpen({{"sleep", "600"}, {"cat"}, "sleep 600 | cat"}, &error));
      EXPECT_GE(fds.back(), 0) << error;
    }
  }
  ~TakenSlots() {
    for (int fd : fds) PipeClose(fd);
  }
  void FreeOne() {
    PipeClose(fds.back());
    fds.pop_back();
  }

private:
  std::vector<int> fds;
};

class StreamPlayerIcecast : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog(); }

  CStreamSettings Settings(const std::string& mount) {
    CStreamSettings s;
    s.StreamUrl = icecast.Url() + mount;
    s.StreamPassword = icecast.SourcePassword();
    s.StreamSiName = "Kitchen Radio";
    s.StreamSiGenre = "Test Tones";
    s.StreamSiDescription = "Sine waves only";
    s.StreamSiUrl = "http://example.org/radio";
    s.StreamSiPublic = true;
    return s;
  }

  CStreamSettings PassThrough(const std::string& mount) {
    CStreamSettings s = Settings(mount);
    s.StreamBitrate = s.StreamSampleRate = s.StreamAudioFormat = s.StreamOggQuality = U;
    return s;
  }

  std::string Mp3(const std::string& name, double frequency, double seconds,
                  const std::string& artist = "", const std::string& title = "", int rate = 44100,
                  int channels = 2) {
    return Song(zubtest::MakeToneMp3, name, frequency, seconds, artist, title, rate, channels);
  }

  std::string Ogg(const std::string& name, double frequency, double seconds,
                  const std::string& artist, const std::string& title, int rate = 44100) {
    return Song(zubtest::MakeToneOgg, name, frequency, seconds, artist, title, rate, 2);
  }

  std::string Song(bool (*make)(const std::string&, const zubtest::ToneSpec&), const std::string& name,
                   double frequency, double seconds, const std::string& artist,
                   const std::string& title, int rate, int channels) {
    zubtest::ToneSpec tone;
    tone.frequency = frequency;
    tone.seconds = seconds;
    tone.sampleRate = rate;
    tone.channels = channels;
    tone.artist = artist;
    tone.title = title;
    std::string path = songs.File(name);
    EXPECT_TRUE(make(path, tone));
    return path;
  }

  // Audio bytes per second over the listener's arrivals between from and to seconds.
  static double Rate(const zubtest::TestListener& l, double from, double to) {
    auto arrivals = l.Arrivals();
    std::pair<double, size_t> a{-1, 0}, b{-1, 0};
    for (const auto& p : arrivals) {
      if (a.first < 0 && p.first >= from) a = p;
      if (p.first <= to) b = p;
    }
    return b.first > a.first ? (b.second - a.second) / (b.first - a.first) : 0;
  }

  zubtest::TestIcecast icecast;
  zubtest::TempFolder songs;
};

TEST_F(StreamPlayerIcecast, PassThroughMp3ReachesTheListenerAnnouncedTitledAndInRealTime) {
  std::string song = Mp3("tone.mp3", 1000, 9, "The Artist", "The Title");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/pass"), adapter, FastTimings());
  ASSERT_TRUE(player.IsConnected()) << icecast.ErrorLog();
  zubtest::TestListener listener(icecast.Port(), "/pass");
  ASSERT_TRUE(listener.Start());
  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.GetState(), PLAYER_PLAYING);

  EXPECT_TRUE(listener.WaitForTitle("The Artist - The Title", 10s));
  ASSERT_TRUE(WaitForArrivals(listener, 6.5));
  EXPECT_EQ(listener.Header("Content-Type"), ICECAST_MP3_CONTENT_TYPE);
  EXPECT_EQ(listener.Header("icy-name"), "Kitchen Radio");
  EXPECT_EQ(listener.Header("icy-genre"), "Test Tones");
  EXPECT_EQ(listener.Header("icy-description"), "Sine waves only");
  EXPECT_EQ(listener.Header("icy-url"), "http://example.org/radio");
  EXPECT_EQ(listener.Header("icy-pub"), "1");
  // 128 kbit/s sent unchanged: 16000 bytes a second, measured over 5 seconds.
  EXPECT_NEAR(Rate(listener, 1.5, 6.5), 16000, 1600);
  EXPECT_NEAR(zubtest::ToneFrequency(zubtest::DecodeMp3(listener.Audio())), 1000, 20);
  EXPECT_TRUE(adapter->WaitFinished(1, 5s));
}

TEST_F(StreamPlayerIcecast, TranscodedMp3FromAMonoLowRateSongKeepsPitchAndPace) {
  std::string song = Mp3("mono22.mp3", 1000, 8, "", "", 22050, 1);
  CStreamSettings s = Settings("/trans");  // 192 kbit/s, 44.1 kHz, stereo
  s.StreamSiPublic = false;
  auto adapter = new RecordingAdapter;
  StreamPlayer player(s, adapter, FastTimings());
  zubtest::TestListener listener(icecast.Port(), "/trans");
  ASSERT_TRUE(listener.Start());
  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  // The title falls back to the file name.
  EXPECT_TRUE(listener.WaitForTitle("mono22", 10s));
  ASSERT_TRUE(WaitForArrivals(listener, 6.5));
  EXPECT_EQ(listener.Header("icy-pub"), "0");
  EXPECT_NEAR(Rate(listener, 1.5, 6.5), 24000, 2400);
  zubtest::Pcm pcm = zubtest::DecodeMp3(listener.Audio());
  EXPECT_NEAR(zubtest::ToneFrequency(pcm), 1000, 20);
  EXPECT_TRUE(adapter->WaitFinished(1, 5s));
}

TEST_F(StreamPlayerIcecast, TranscodedOggCarriesTheTitleAndTheTone) {
  std::string song = Ogg("hi.ogg", 1000, 6, "Band", "Song \"quoted\" $(x)", 48000);
  CStreamSettings s = Settings("/ogg");
  s.StreamFormat = "ogg";
  s.StreamOggQuality = "2";
  zubtest::TestListener listener(icecast.Port(), "/ogg");
  auto hearsTheTone = [&] {
    return std::abs(zubtest::ToneFrequency(zubtest::DecodeOgg(listener.Audio())) - 1000) < 20;
  };
  {
    auto adapter = new RecordingAdapter;
    StreamPlayer player(s, adapter, FastTimings());
    ASSERT_TRUE(listener.Start());
    player.SetFile(song.c_str());
    ASSERT_TRUE(player.Play());
    // Ogg listeners get the title from the stream's own comments.
    EXPECT_TRUE(WaitUntil([&] { return Contains(listener, "Band - Song \"quoted\" $(x)"); }, 30s));
    EXPECT_TRUE(WaitUntil(hearsTheTone, 30s));
    ASSERT_TRUE(adapter->WaitFinished(1, 60s));
  }
  EXPECT_EQ(listener.Header("Content-Type"), ICECAST_OGG_CONTENT_TYPE);
  EXPECT_EQ(PipeSlotsInUse(), 0);
}

TEST_F(StreamPlayerIcecast, PlayDuringASongSwitchesWithoutAFinishedReport) {
  std::string first = Mp3("first.mp3", 500, 20, "A", "First");
  std::string second = Mp3("second.mp3", 2000, 2, "B", "Second");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/switch"), adapter, FastTimings());
  zubtest::TestListener listener(icecast.Port(), "/switch");
  ASSERT_TRUE(listener.Start());
  player.SetFile(first.c_str());
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(listener.WaitForTitle("A - First", 10s));
  player.SetFile(second.c_str());
  ASSERT_TRUE(player.Play());
  // The first song ended before the second began, without a report.
  EXPECT_TRUE(adapter->WaitInfo("Streaming " + second, 10s));
  EXPECT_EQ(adapter->Finished(), 0);
  EXPECT_TRUE(listener.WaitForTitle("B - Second", 10s));
  ASSERT_TRUE(adapter->WaitFinished(1, 15s));  // the second one, well before the first's 20 s
  // The pause file follows until the player goes idle: nothing more is reported.
  EXPECT_TRUE(adapter->WaitInfo("entering idle mode, stopping stream", 20s));
  EXPECT_EQ(adapter->Finished(), 1);
}

TEST_F(StreamPlayerIcecast, StopGoesToThePauseFileThenIdleAndPlayReconnects) {
  std::string song = Mp3("s.mp3", 1000, 20, "A", "Song");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/stop"), adapter, FastTimings());
  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  zubtest::TestListener listener(icecast.Port(), "/stop");
  ASSERT_TRUE(listener.Start());
  ASSERT_TRUE(listener.WaitForBytes(16000, 5s));
  player.Stop();
  EXPECT_EQ(player.GetState(), PLAYER_STOPPED);
  EXPECT_TRUE(adapter->WaitInfo(std::string("Streaming ") + StreamPlayer::PAUSE_FILE, 3s));
  // Idle after more than the (shortened) timeout of pause file: the mount goes away.
  EXPECT_TRUE(adapter->WaitInfo("entering idle mode, stopping stream", 10s));
  EXPECT_TRUE(player.IsIdle());
  EXPECT_TRUE(WaitUntil([&] { return listener.Ended(); }, 10s));
  EXPECT_EQ(adapter->Finished(), 0);

  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  EXPECT_FALSE(player.IsIdle());
  zubtest::TestListener again(icecast.Port(), "/stop");
  ASSERT_TRUE(again.Start());
  EXPECT_TRUE(again.WaitForTitle("A - Song", 10s));
}

TEST_F(StreamPlayerIcecast, PauseLoopsThePauseFileAndResumeContinuesTheSong) {
  std::string song = Mp3("p.mp3", 1000, 8, "A", "Paused");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/pause"), adapter, FastTimings());
  zubtest::TestListener listener(icecast.Port(), "/pause");
  ASSERT_TRUE(listener.Start());
  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  // Some three seconds into the song.
  ASSERT_TRUE(listener.WaitForTitle("A - Paused", 10s));
  ASSERT_TRUE(listener.WaitForBytes(listener.AudioBytes() + 32000, 10s));
  const std::string pauseFile = std::string("Streaming ") + StreamPlayer::PAUSE_FILE;
  const int pauseFilesBefore = adapter->InfoCount(pauseFile);
  player.Pause();
  EXPECT_EQ(player.GetState(), PLAYER_PAUSED);
  size_t atPause = listener.AudioBytes();
  // Three pause files begun, two of them (two seconds each) whole: longer than the idle timeout,
  // and no idle while paused.
  ASSERT_TRUE(adapter->WaitInfoCount(pauseFile, pauseFilesBefore + 3, 20s));
  EXPECT_FALSE(player.IsIdle());
  EXPECT_EQ(adapter->Finished(), 0);
  // The pause file kept the mount going with silence.
  ASSERT_TRUE(listener.WaitForBytes(atPause + 8000 + 30000, 10s));
  std::string during = listener.Audio().substr(atPause + 8000);
  EXPECT_EQ(zubtest::ToneFrequency(zubtest::DecodeMp3(during)), 0);
  player.Pause();
  EXPECT_EQ(player.GetState(), PLAYER_PLAYING);
  auto resumed = std::chrono::steady_clock::now();
  ASSERT_TRUE(adapter->WaitFinished(1, 15s));
  // The rest of the song, about 5 of its 8 seconds, followed the pause: not the whole song again,
  // and not nothing. The margins leave room for a busy machine.
  double rest = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  EXPECT_GT(rest, 2.5);
  EXPECT_LT(rest, 7.0);
}

TEST_F(StreamPlayerIcecast, IcecastRestartedMidSongResumesTheStream) {
  std::string song = Mp3("long.mp3", 1000, 30, "A", "Restart");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/restart"), adapter, FastTimings());
  player.SetFile(song.c_str());
  ASSERT_TRUE(player.Play());
  {
    zubtest::TestListener listener(icecast.Port(), "/restart");
    ASSERT_TRUE(listener.Start());
    ASSERT_TRUE(listener.WaitForBytes(20000, 5s));
  }
  icecast.Stop();
  EXPECT_TRUE(adapter->WaitError("Send error: ", 10s));
  // libshout's send fails on the broken connection without recording why.
  EXPECT_FALSE(HasErrorContaining(*adapter, "No error"));
  ASSERT_TRUE(icecast.Start());
  EXPECT_TRUE(adapter->WaitInfo("Successful reconnection...", 10s));
  zubtest::TestListener listener(icecast.Port(), "/restart");
  ASSERT_TRUE(listener.Start());
  ASSERT_TRUE(listener.WaitForBytes(40000, 10s));
  EXPECT_NEAR(zubtest::ToneFrequency(zubtest::DecodeMp3(listener.Audio())), 1000, 20);
  EXPECT_EQ(adapter->Finished(), 0);
}

TEST_F(StreamPlayerIcecast, AnIcecastThatStopsAnsweringHoldsUpNeitherTheNextSongNorTheEnd) {
  std::string first = Mp3("first.mp3", 1000, 30, "A", "First");
  std::string second = Mp3("second.mp3", 500, 30, "B", "Second");
  StreamTimings timings = FastTimings();
  timings.icecastTimeout = 1s;
  {
    auto adapter = new RecordingAdapter;
    StreamPlayer player(PassThrough("/frozen"), adapter, timings);
    player.SetFile(first.c_str());
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(adapter->WaitInfo("Songinfo is (A - First)", 10s));
    // Stopped, Icecast answers nothing; the kernel still takes the stream and new connections.
    icecast.Freeze();
    player.SetFile(second.c_str());
    ASSERT_TRUE(player.Play());
    // The title of the next song is given up on, and the song goes on.
    EXPECT_TRUE(adapter->WaitInfo("Songinfo is (B - Second)", 20s));
    EXPECT_TRUE(adapter->HasError("Icecast at 127.0.0.1:" + std::to_string(icecast.Port()) +
                                  " did not answer the title update within 1 s"));
  }  // and the player ends while Icecast still answers nothing
  icecast.Thaw();
}

TEST_F(StreamPlayerIcecast, OggAfterAReconnectionStartsWithItsHeaders) {
  std::string song = Ogg("long.ogg", 1000, 30, "A", "Ogg restart");
  CStreamSettings s = Settings("/oggre");
  s.StreamFormat = "ogg";
  s.StreamOggQuality = "1";
  auto adapter = new RecordingAdapter;
  StreamPlayer player(s, adapter, FastTimings());
  {
    // Into the song: its headers with its title went out, and more.
    zubtest::TestListener before(icecast.Port(), "/oggre");
    ASSERT_TRUE(before.Start());
    player.SetFile(song.c_str());
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(WaitUntil([&] { return Contains(before, "A - Ogg restart"); }, 30s));
    ASSERT_TRUE(before.WaitForBytes(before.AudioBytes() + 6000, 10s));
  }
  icecast.Stop();
  EXPECT_TRUE(adapter->WaitError("Send error: ", 10s));
  ASSERT_TRUE(icecast.Start());
  ASSERT_TRUE(adapter->WaitInfo("Successful reconnection...", 10s));
  zubtest::TestListener listener(icecast.Port(), "/oggre");
  ASSERT_TRUE(listener.Start());
  // Ogg at quality 1 of a pure tone is small: some 3 kB a second.
  ASSERT_TRUE(listener.WaitForBytes(12000, 10s)) << icecast.ErrorLog();
  zubtest::Pcm pcm = zubtest::DecodeOgg(listener.Audio());
  EXPECT_GT(pcm.Seconds(), 1.0);
  EXPECT_NEAR(zubtest::ToneFrequency(pcm), 1000, 20);
}

TEST_F(StreamPlayerIcecast, EmptyOrWrongPasswordGivesTheMessages) {
  CStreamSettings empty = PassThrough("/pw");
  empty.StreamPassword = "";
  auto a1 = new RecordingAdapter;
  StreamPlayer p1(empty, a1, FastTimings());
  EXPECT_FALSE(p1.IsConnected());
  EXPECT_EQ(a1->Errors(),
            std::vector<std::string>{"password is required, check the Stream Configuration!"});
  p1.SetFile("/x.mp3");
  EXPECT_FALSE(p1.Play());
  EXPECT_EQ(p1.GetState(), PLAYER_STOPPED);
  EXPECT_TRUE(a1->HasError("shout_open() failed! Is the Icecast server running?"));

  CStreamSettings wrong = PassThrough("/pw");
  wrong.StreamPassword = "not-the-password";
  auto a2 = new RecordingAdapter;
  StreamPlayer p2(wrong, a2, FastTimings());
  EXPECT_FALSE(p2.IsConnected());
  // Why, in the log: a server that refuses the password is there.
  EXPECT_EQ(a2->Errors(),
            (std::vector<std::string>{
                "Could not log in to Icecast at 127.0.0.1:" + std::to_string(icecast.Port()) +
                    ": Login failed",
                "shout_open() failed! Is the Icecast server running?"}));
}

TEST_F(StreamPlayerIcecast, ASongThatCannotBePlayedIsReportedOnceAndCountsAsFinished) {
  std::string noise = songs.File("noise.mp3");
  zubtest::WriteFile(noise, std::string(50000, '\x11'));
  std::string good = Mp3("good.mp3", 1000, 3);
  CStreamSettings bad = Settings("/bad");
  bad.StreamBitrate = "192 --preset insane";  // not a plain number
  struct Case {
    const char* name;
    CStreamSettings settings;
    std::string path;
    size_t errors;
  } cases[] = {{"damaged file", Settings("/bad"), noise, 1},
               // The pause file cannot be encoded either: its failure is logged once too.
               {"bad setting", bad, good, 2},
               {"missing file", Settings("/bad"), songs.File("missing.mp3"), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto adapter = new RecordingAdapter;
    StreamPlayer player(c.settings, adapter, FastTimings());
    player.SetFile(c.path.c_str());
    ASSERT_TRUE(player.Play());
    // Finished, so the owner moves on to its next song; the pause file follows (a failure of its
    // own shows once, however often it is tried) until the player goes idle and its thread ends.
    EXPECT_TRUE(adapter->WaitFinished(1, 10s));
    EXPECT_TRUE(adapter->WaitInfo("entering idle mode, stopping stream", 20s));
    EXPECT_EQ(adapter->Finished(), 1);
    EXPECT_EQ(adapter->Errors().size(), c.errors);
  }
}

TEST_F(StreamPlayerIcecast, ServicesWithoutATranscodingSlotSayItOnceAndStreamWhenOneFrees) {
  std::string song = Mp3("song.mp3", 1000, 2, "A", "Song");
  const std::string pauseFile = std::string("Streaming ") + StreamPlayer::PAUSE_FILE;
  const std::string slotsTaken =
      ": " + std::to_string(PIPE_SLOT_COUNT) + " songs are being transcoded already";
  const std::string refusal = std::string("Cannot play ") + StreamPlayer::PAUSE_FILE + slotsTaken;
  const std::string songRefusal = "Cannot play " + song + slotsTaken;
  auto mountListed = [&](const std::string& mount) {
    return icecast.HttpGet("/status-json.xsl").find(mount + "\"") != std::string::npos;
  };
  TakenSlots slots;
  // Services that transcode, each trying its pause file again and again (not idle meanwhile).
  StreamTimings timings = FastTimings();
  timings.idleTimeout = 10min;
  std::vector<RecordingAdapter*> adapters;
  std::vector<std::unique_ptr<StreamPlayer>> players;
  for (int i = 0; i < 3; ++i) {
    adapters.push_back(new RecordingAdapter);
    players.emplace_back(
        new StreamPlayer(Settings("/noslot" + std::to_string(i)), adapters.back(), timings));
  }
  for (RecordingAdapter* adapter : adapters) ASSERT_TRUE(adapter->WaitInfoCount(pauseFile, 5, 10s));
  // A song played meanwhile finds no slot either, is named, and counts as finished.
  players[0]->SetFile(song.c_str());
  ASSERT_TRUE(players[0]->Play());
  ASSERT_TRUE(adapters[0]->WaitFinished(1, 10s));
  ASSERT_TRUE(adapters[0]->WaitInfoCount(pauseFile, 8, 10s));
  EXPECT_EQ(adapters[0]->Errors(), (std::vector<std::string>{refusal, songRefusal}));
  for (size_t i = 1; i < adapters.size(); ++i)
    EXPECT_EQ(adapters[i]->Errors(), std::vector<std::string>{refusal});
  // With nothing to send, the mount is gone (at the latest when Icecast drops the silent source).
  ASSERT_TRUE(WaitUntil([&] { return !mountListed("/noslot0"); }, 30s));

  // A slot comes free: the service streams again, without a send error for the dropped source.
  players.resize(1);
  adapters.resize(1);
  slots.FreeOne();
  zubtest::TestListener listener(icecast.Port(), "/noslot0");
  ASSERT_TRUE(listener.Start());
  ASSERT_TRUE(listener.WaitForBytes(8000, 10s));
  EXPECT_EQ(adapters[0]->Errors(), (std::vector<std::string>{refusal, songRefusal}));
}

TEST_F(StreamPlayerIcecast, AnOggPauseStreamSentFromMemoryPlaysWholeOnEveryPass) {
  CStreamSettings s = Settings("/oggpause");
  s.StreamFormat = "ogg";
  s.StreamOggQuality = "1";
  StreamTimings timings = FastTimings();
  timings.idleTimeout = 10min;
  StreamPlayer player(s, new RecordingAdapter, timings);
  zubtest::TestListener listener(icecast.Port(), "/oggpause");
  ASSERT_TRUE(listener.Start());
  // The serial numbers of the bitstreams begun, in order.
  auto serials = [&] {
    const std::string audio = listener.Audio();
    std::vector<uint32_t> found;
    for (size_t at = audio.find("OggS"); at != std::string::npos && at + 18 <= audio.size();
         at = audio.find("OggS", at + 1))
      if (audio[at + 5] & 0x02) found.push_back(LoadLE32(audio.data() + at + 14));
    return found;
  };
  ASSERT_TRUE(WaitUntil([&] { return serials().size() >= 3; }, 20s));
  const std::vector<uint32_t> found = serials();
  for (size_t i = 1; i < found.size(); ++i) EXPECT_NE(found[i], found[i - 1]) << i;
  const zubtest::Pcm pcm = zubtest::DecodeOgg(listener.Audio());
  EXPECT_GT(pcm.Seconds(), 3.9);  // two whole passes at least, each decoded whole
  EXPECT_EQ(zubtest::ToneFrequency(pcm), 0);
}

TEST_F(StreamPlayerIcecast, InterruptingATranscodedSongBeforeItsFirstBlockIsNoError) {
  // The real decoder, slow to start as on a busy machine.
  zubtest::TempFolder bin;
  const std::string started = zubtest::CountingWrapper(bin, "madplay", "sleep 1");  // a line a decoder
  zubtest::ScopedEnv path("PATH", bin.Path() + ":" + std::getenv("PATH"));
  auto decodersStarted = [&] { return zubtest::ReadFile(started).size(); };
  std::string first = Mp3("first.mp3", 1000, 5, "A", "First");
  std::string second = Mp3("second.mp3", 500, 2, "B", "Second");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(Settings("/cut"), adapter, FastTimings());
  ASSERT_TRUE(WaitUntil([&] { return decodersStarted() >= 1; }, 10s));  // the pause file's
  player.SetFile(first.c_str());
  ASSERT_TRUE(player.Play());
  // The pipe of the first song runs; its decoder has not begun.
  ASSERT_TRUE(WaitUntil([&] { return decodersStarted() >= 2; }, 10s));
  player.SetFile(second.c_str());
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(adapter->WaitFinished(1, 10s));  // the second song
  EXPECT_EQ(adapter->Errors(), std::vector<std::string>{});
}

TEST_F(StreamPlayerIcecast, ADecoderThatHangsCountsItsSongAsFinishedAndIsEnded) {
  // A decoder that never writes a byte nor ends, as one stuck on its input would.
  zubtest::TempFolder bin;
  zubtest::WriteFile(bin.File("madplay"), "#!/bin/sh\nexec sleep 600\n", 0755);
  zubtest::ScopedEnv path("PATH", bin.Path() + ":" + std::getenv("PATH"));
  std::string song = Mp3("hang.mp3", 1000, 3);
  {
    auto adapter = new RecordingAdapter;
    StreamPlayer player(Settings("/hang"), adapter, FastTimings());
    player.SetFile(song.c_str());
    ASSERT_TRUE(player.Play());
    EXPECT_TRUE(adapter->WaitFinished(1, 20s));
    EXPECT_TRUE(
        adapter->HasError("Cannot play " + song + ": its decoder or encoder gave no data for 2 s"));
  }
  EXPECT_EQ(PipeSlotsInUse(), 0);
  EXPECT_EQ(zubtest::ChildProcessCount(), 1);  // Icecast only
}

TEST_F(StreamPlayerIcecast, LeavingIdleModeWhileIcecastIsDownConnectsOnceItIsBack) {
  std::string song = Mp3("s.mp3", 1000, 5, "A", "Back");
  auto adapter = new RecordingAdapter;
  StreamPlayer player(PassThrough("/back"), adapter, FastTimings());
  ASSERT_TRUE(adapter->WaitInfo("entering idle mode, stopping stream", 10s));
  icecast.Stop();
  player.SetFile(song.c_str());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(player.Play());
  ASSERT_TRUE(icecast.Start());
  ASSERT_TRUE(player.Play()) << adapter->Errors().back();
  zubtest::TestListener listener(icecast.Port(), "/back");
  ASSERT_TRUE(listener.Start());
  EXPECT_TRUE(listener.WaitForTitle("A - Back", 10s));
}

// Tests run side by side, and another one's server (its Icecast, say, with its own password)
// may take the port chosen for this one's Icecast before it binds it. The test's Icecast must
// then be its own, on another port: logins to the other one fail.
TEST(TestIcecastPort, AServerThatTookThePortFirstIsNotTakenForTheTestsOwnIcecast) {
  zubtest::TestIcecast icecast;
  const int taken = icecast.Port();
  Socket other;
  ASSERT_TRUE(ListenTcp(taken, &other));
  std::atomic<bool> stop{false};
  std::thread answering([&] {  // as an Icecast that knows another password
    while (!stop) {
      if (!WaitReady(other.Fd(), POLLIN, std::chrono::steady_clock::now() + 50ms, nullptr))
        continue;
      Socket peer = AcceptTcp(other);
      const std::string answer = "HTTP/1.0 401 Authentication Required\r\n\r\n";
      send(peer.Fd(), answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  });
  const bool started = icecast.Start();
  stop = true;
  answering.join();
  ASSERT_TRUE(started) << icecast.ErrorLog();
  EXPECT_NE(icecast.Port(), taken);
  EXPECT_EQ(icecast.SourceLogin("/m", icecast.SourcePassword()), 200);
}

}  // namespace
