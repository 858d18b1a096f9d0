#pragma once
// Quick checks that a file holds audio a decoder can play, before any process is started.
#include <sys/types.h>

#include <optional>

struct PcmFormat;

// The probes read an open song by position; its descriptor's offset stays where it was.

// True when two consecutive MPEG audio frame headers are found near the start of the audio (after
// any ID3v2 tags, whatever their size): random bytes, an empty file or a text file renamed to
// .mp3 fail.
bool LooksLikeMp3(int fd);

// Where the audio of an MP3 file begins: after any ID3v2 tags, skipped by their stated sizes.
off_t Mp3AudioStart(int fd);

// The rate and channels of an Ogg Vorbis file that holds at least one sample; none otherwise.
std::optional<PcmFormat> ProbeOggVorbis(int fd);
