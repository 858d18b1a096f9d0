#pragma once
// Quick checks that a file holds audio a decoder can play, before any process is started.
#include <optional>
#include <string>

struct PcmFormat;

// True when two consecutive MPEG audio frame headers are found near the start of the audio (after
// any ID3v2 tags, whatever their size): random bytes, an empty file or a text file renamed to
// .mp3 fail.
bool LooksLikeMp3(const std::string& path);

// The rate and channels of an Ogg Vorbis file that holds at least one sample; none otherwise.
std::optional<PcmFormat> ProbeOggVorbis(const std::string& path);
