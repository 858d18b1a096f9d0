// Stream player figures, each against a reference measured in the same run:
//   1. CPU per pass-through MP3 stream, as a share of one core (reference: wall time).
//   2. CPU of a transcoded stream (player + decoder + encoder) against the bare decoder|encoder
//      pipe on the same song, read as fast as it comes.
//   3. Pacing: audio bytes a listener received over 60 s against what the bit rate gives.
// Needs icecast2, sox, lame, madplay. Runs about two minutes; --small about 15 s (5 s of pacing,
// a 5 s transcoded song). It ends with 1 when a stream could not be set up or did not end.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchSize.h"
#include "station/stream/SongSource.h"
#include "station/stream/StreamPlayer.h"
#include "station/stream/TranscodePipe.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class FinishCounter : public PlayerNotificationAdapter {
public:
  std::atomic<int> finished{0};
  // CPU at the end of the song: its pipe is reaped by now, the pause file's next one not yet.
  std::atomic<double> childrenAtEnd{0}, selfAtEnd{0};
  void OnSongFinished() override {
    if (finished == 0) {
      childrenAtEnd = CpuSeconds(RUSAGE_CHILDREN);
      selfAtEnd = CpuSeconds(RUSAGE_SELF);
    }
    ++finished;
  }
};

CStreamSettings Settings(const zubtest::TestIcecast& icecast, const std::string& mount,
                         bool passThrough) {
  CStreamSettings s;
  s.StreamUrl = icecast.Url() + mount;
  s.StreamPassword = icecast.SourcePassword();
  if (passThrough) s.StreamBitrate = s.StreamSampleRate = s.StreamAudioFormat = STREAM_UNCHANGED;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // "--transcode-only" skips the 60-second pass-through and pacing part.
  bool transcodeOnly = false;
  for (int i = 1; i < argc; ++i) transcodeOnly = transcodeOnly || std::string(argv[i]) == "--transcode-only";
  const bool small = bench::SmallRun(argc, argv);
  const auto paced = small ? 5s : 60s;
  if (chdir(ZUB_PAUSE_DIR) != 0) perror(ZUB_PAUSE_DIR);
  zubtest::TempFolder dir;
  zubtest::TestIcecast icecast;
  if (!icecast.Start()) {
    fprintf(stderr, "icecast2 did not start:\n%s\n", icecast.ErrorLog().c_str());
    return 1;
  }
  zubtest::ToneSpec longTone;
  longTone.seconds = small ? 10 : 75;  // outlasts the start-up and the paced part
  longTone.bitrate = 128;
  std::string longSong = dir.File("long.mp3");
  zubtest::ToneSpec shortTone;
  shortTone.seconds = small ? 5 : 60;
  std::string shortSong = dir.File("short.mp3");
  if (!zubtest::MakeToneMp3(longSong, longTone) || !zubtest::MakeToneMp3(shortSong, shortTone)) {
    fprintf(stderr, "cannot make the test songs\n");
    return 1;
  }

  // 1 and 3: four pass-through streams for 60 s (or 5), one of them with a listener.
  constexpr int STREAMS = 4;
  if (!transcodeOnly) {
    std::vector<std::unique_ptr<StreamPlayer>> players;
    for (int i = 0; i < STREAMS; ++i) {
      players.push_back(std::make_unique<StreamPlayer>(
          Settings(icecast, "/pass" + std::to_string(i), true), new FinishCounter));
      players.back()->SetFile(longSong.c_str());
      players.back()->Play();
    }
    zubtest::TestListener listener(icecast.Port(), "/pass0");
    if (!listener.Start()) {
      fprintf(stderr, "listener could not connect\n");
      return 1;
    }
    std::this_thread::sleep_for(2s);  // past the start-up
    size_t bytes0 = listener.AudioBytes();
    double cpu0 = CpuSeconds(RUSAGE_SELF);
    auto wall0 = Clock::now();
    std::this_thread::sleep_for(paced);
    size_t bytes1 = listener.AudioBytes();
    double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    double wall = Seconds(Clock::now() - wall0);
    listener.Stop();
    players.clear();
    double expected = 128000 / 8.0 * wall;
    double pacing = (bytes1 - bytes0) / expected;
    printf("pass-through CPU per stream: %.3f%% of a core (%.3f s CPU for %d streams over %.1f s"
           " wall, listener included)\n",
           100 * cpu / wall / STREAMS, cpu, STREAMS, wall);
    printf("pacing over %.1f s: received/expected = %.4f (error %.2f%%)\n", wall, pacing,
           100 * (pacing > 1 ? pacing - 1 : 1 - pacing));
  }

  // 2. The bare pipe: the same decoder and encoder, read to the end at full speed.
  CStreamSettings transcoded = Settings(icecast, "/trans", false);
  std::string error;
  auto format = DecodedFormat(".mp3", shortSong, &error);
  if (!format) {
    fprintf(stderr, "the song's format: %s\n", error.c_str());
    return 1;
  }
  auto command = BuildTranscodeCommand("t", ".mp3", transcoded, shortSong, *format, &error);
  if (!command) {
    fprintf(stderr, "the transcoding command: %s\n", error.c_str());
    return 1;
  }
  // The median of three runs, as one run varies by some 10%.
  std::vector<double> bareRuns;
  for (int run = 0; run < 3; ++run) {
    double children0 = CpuSeconds(RUSAGE_CHILDREN);
    double self0 = CpuSeconds(RUSAGE_SELF);
    {
      auto source = SongSource::FromPipe(PipeOpen(*command, &error));
      uint8_t buffer[4096];
      while (source->Read(buffer, sizeof buffer, nullptr) > 0) {
      }
    }
    bareRuns.push_back(CpuSeconds(RUSAGE_CHILDREN) - children0 + CpuSeconds(RUSAGE_SELF) - self0);
  }
  std::sort(bareRuns.begin(), bareRuns.end());
  double bare = bareRuns[1];

  // The same song through the stream player in real time, from Play to the end of the song. The
  // window includes the pause-file pipe that Play cuts short.
  double streamed = 0, streamedChildren = 0;
  {
    auto adapter = new FinishCounter;
    StreamPlayer player(transcoded, adapter);
    player.SetFile(shortSong.c_str());
    double children0 = CpuSeconds(RUSAGE_CHILDREN);
    double self0 = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    player.Play();
    while (adapter->finished == 0 && Clock::now() - start < 90s)
      std::this_thread::sleep_for(200ms);
    if (adapter->finished == 0) {
      fprintf(stderr, "the transcoded song did not end within 90 s\n");
      return 1;
    }
    streamedChildren = adapter->childrenAtEnd - children0;
    streamed = streamedChildren + adapter->selfAtEnd - self0;
  }
  printf("transcoded stream CPU / bare decoder|encoder pipe CPU = %.3f (%.3f s, of which"
         " decoder and encoder %.3f s / %.3f s, %.0f s song)\n",
         streamed / bare, streamed, streamedChildren, bare, shortTone.seconds);
  return 0;
}
