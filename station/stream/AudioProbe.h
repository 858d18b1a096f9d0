#pragma once
// Quick checks that a file holds audio a decoder can play, before any process is started.
#include <optional>
#include <string>

struct PcmFormat;

// True when two consecutive MPEG audio frame headers are found near the start (after an ID3v2
// tag): random bytes, an empty file or a text file renamed to .mp3 fail.
bool LooksLikeMp3(const std::string& path);

// The rate and channels of an Ogg Vorbis file that holds at least one sample; none otherwise.
std::optional<PcmFormat> ProbeOggVorbis(const std::string& path);
