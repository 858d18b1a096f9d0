#pragma once
// Test songs (sine tones with tags, made with sox, lame and oggenc) and the analysis of audio
// received from a stream.
#include <cstdint>
#include <string>
#include <vector>

namespace zubtest {

struct ToneSpec {
  double frequency = 1000;
  double seconds = 3;
  int sampleRate = 44100;
  int channels = 2;
  int bitrate = 128;                  // MP3 only, kbit/s
  std::string artist, title;          // MP3: ID3v1 tag; Ogg: ARTIST and TITLE comments
  std::string cover;                  // MP3 only: a picture embedded in an ID3v2 tag
  std::vector<std::string> comments;  // Ogg only: further "NAME=value" comments
};

bool MakeToneMp3(const std::string& path, const ToneSpec& tone);
// A PNG picture of some 330 KB (a spectrogram of noise), as large as real covers can be.
bool MakeCoverPicture(const std::string& path);
bool MakeToneOgg(const std::string& path, const ToneSpec& tone);

struct Pcm {
  std::vector<int16_t> samples;  // interleaved
  int sampleRate = 0;
  int channels = 0;
  double Seconds() const {
    return channels && sampleRate ? double(samples.size()) / channels / sampleRate : 0;
  }
};

// Decodes received MP3 bytes (madplay, resampled to 44.1 kHz stereo) or Ogg bytes (libvorbisfile,
// chained streams included, at the rate of the first link).
Pcm DecodeMp3(const std::string& data);
Pcm DecodeOgg(const std::string& data);

// The frequency of a steady tone in the first channel: the median distance between upward
// crossings (with hysteresis, so noise and silence do not count). 0 when there is no tone.
double ToneFrequency(const Pcm& pcm);
// How long something sounds (silence left out): 10 ms windows whose peak stands out.
double SoundSeconds(const Pcm& pcm);

}  // namespace zubtest
