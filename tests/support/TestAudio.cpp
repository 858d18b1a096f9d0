/*
 * Makes test songs by running sox, lame and oggenc on a temporary WAV file, decodes received
 * streams to 16-bit PCM with madplay or libvorbisfile, and measures the decoded audio. Each maker
 * and decoder works in its own temporary folder, removed on return.
 */
#include "tests/support/TestAudio.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "tests/support/TestProcess.h"
#include "util/ByteOrder.h"

namespace zubtest {

namespace {

bool MakeWave(const std::string& wav, const ToneSpec& tone) {
  // 16-bit samples at half volume keep the sine clear of clipping and well above the 2000
  // threshold used by the measurements.
  return RunProgram({"sox", "-n", "-r", std::to_string(tone.sampleRate), "-c",
                     std::to_string(tone.channels), "-b", "16", wav, "synth",
                     std::to_string(tone.seconds), "sine", std::to_string(tone.frequency), "vol",
                     "0.5"}) == 0;
}

}  // namespace

bool MakeToneMp3(const std::string& path, const ToneSpec& tone) {
  TempFolder tmp;
  std::string wav = tmp.File("tone.wav");
  if (!MakeWave(wav, tone)) return false;
  std::vector<std::string> args = {"lame", "--quiet", "-b", std::to_string(tone.bitrate)};
  if (!tone.cover.empty()) args.insert(args.end(), {"--ti", tone.cover});
  if (!tone.artist.empty() || !tone.title.empty()) {
    if (tone.cover.empty()) args.push_back("--id3v1-only");  // else both tags: the picture needs v2
    args.insert(args.end(), {"--ta", tone.artist, "--tt", tone.title});
  }
  args.insert(args.end(), {wav, path});
  return RunProgram(args) == 0;
}

bool MakeCoverPicture(const std::string& path) {
  return RunProgram({"sox", "-n", "-n", "synth", "30", "whitenoise", "spectrogram", "-x", "1000",
                     "-Y", "800", "-o", path}) == 0;
}

bool MakeToneOgg(const std::string& path, const ToneSpec& tone) {
  TempFolder tmp;
  std::string wav = tmp.File("tone.wav");
  if (!MakeWave(wav, tone)) return false;
  std::vector<std::string> args = {"oggenc", "-Q"};
  if (!tone.artist.empty()) args.insert(args.end(), {"-a", tone.artist});
  if (!tone.title.empty()) args.insert(args.end(), {"-t", tone.title});
  for (const std::string& c : tone.comments) args.insert(args.end(), {"-c", c});
  args.insert(args.end(), {"-o", path, wav});
  return RunProgram(args) == 0;
}

Pcm DecodeMp3(const std::string& data) {
  TempFolder tmp;
  Pcm pcm;
  WriteFile(tmp.File("in.mp3"), data);
  // madplay writes raw 16-bit samples, resampled to 44100 Hz stereo whatever the input, as the
  // fields below state. A failed decode returns an empty Pcm with rate and channels 0.
  if (RunProgram({"madplay", "-Q", "-R", "44100", "-S", "-o", "raw:" + tmp.File("out.raw"),
                  tmp.File("in.mp3")}) != 0)
    return pcm;
  std::string raw = ReadFile(tmp.File("out.raw"));
  // Each sample is two little-endian bytes; an odd trailing byte is dropped.
  pcm.samples.resize(raw.size() / 2);
  for (size_t i = 0; i < pcm.samples.size(); ++i)
    pcm.samples[i] = static_cast<int16_t>(LoadLE16(raw.data() + 2 * i));
  pcm.sampleRate = 44100;
  pcm.channels = 2;
  return pcm;
}

Pcm DecodeOgg(const std::string& data) {
  TempFolder tmp;
  Pcm pcm;
  WriteFile(tmp.File("in.ogg"), data);
  OggVorbis_File vf;
  if (ov_fopen(tmp.File("in.ogg").c_str(), &vf) != 0) return pcm;
  vorbis_info* first = ov_info(&vf, -1);
  pcm.sampleRate = first ? static_cast<int>(first->rate) : 0;
  pcm.channels = first ? first->channels : 0;
  char buffer[8192];
  int section = 0;
  for (;;) {
    // The arguments ask for little-endian, 2-byte, signed samples, so n bytes hold n / 2 samples.
    // OV_HOLE marks a gap in the data, and reading goes on after it.
    long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == OV_HOLE) continue;
    if (n <= 0) break;
    vorbis_info* vi = ov_info(&vf, section);
    // Later links with another layout are left out rather than misread.
    if (!vi || vi->channels != pcm.channels || vi->rate != pcm.sampleRate) continue;
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer);
    pcm.samples.insert(pcm.samples.end(), s, s + n / 2);
  }
  ov_clear(&vf);
  return pcm;
}

double ToneFrequency(const Pcm& pcm) {
  if (pcm.channels <= 0 || pcm.sampleRate <= 0) return 0;
  std::vector<size_t> ups;
  int state = 0;
  // Steps one frame at a time, so only the first channel is read. An upward crossing counts when a
  // sample exceeds 2000 after the signal was last below -2000, or at the start.
  for (size_t i = 0; i < pcm.samples.size(); i += pcm.channels) {
    int v = pcm.samples[i];
    if (state <= 0 && v > 2000) {
      state = 1;
      ups.push_back(i / pcm.channels);
    } else if (state >= 0 && v < -2000) {
      state = -1;
    }
  }
  // Fewer than 20 crossings, that is 19 periods, count as no tone.
  if (ups.size() < 20) return 0;
  std::vector<size_t> periods;
  for (size_t i = 1; i < ups.size(); ++i) periods.push_back(ups[i] - ups[i - 1]);
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  // Periods are whole samples: average those near the median for a finer value.
  size_t median = periods[periods.size() / 2];
  double sum = 0;
  size_t count = 0;
  for (size_t p : periods)
    if (p + 1 >= median && p <= median + 1) {
      sum += p;
      ++count;
    }
  // Example: a 1000 Hz tone at 44100 Hz gives periods of 44 and 45 samples with median 44. All lie
  // within one of it, their average is about 44.1, and 44100 / 44.1 gives 1000.
  return pcm.sampleRate / (sum / count);
}

double SoundSeconds(const Pcm& pcm) {
  if (pcm.channels <= 0 || pcm.sampleRate <= 0) return 0;
  // At 44100 Hz stereo a window is 441 frames, or 882 samples, across both channels. A trailing
  // part shorter than a window is ignored, and each window peaking above 2000 adds 10 ms.
  const size_t window = static_cast<size_t>(pcm.sampleRate / 100) * pcm.channels;
  size_t loud = 0;
  for (size_t from = 0; from + window <= pcm.samples.size(); from += window) {
    int peak = 0;
    for (size_t i = from; i < from + window; ++i) peak = std::max(peak, std::abs(int{pcm.samples[i]}));
    loud += peak > 2000;
  }
  return loud / 100.0;
}

}  // namespace zubtest
