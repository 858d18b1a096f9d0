#pragma once
// Re-encoding a song for the stream: an outside decoder (madplay, oggdec) writes raw PCM into an
// anonymous pipe, an outside encoder (lame, oggenc) reads it and writes the stream data into a
// second pipe that the stream player reads. Both children start from argument vectors.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "protocol/StreamSettings.h"

inline constexpr int PIPE_SLOT_COUNT = 16;

// How many slots may be taken at once: PIPE_SLOT_COUNT, or fewer when the environment variable
// ZUB_TRANSCODE_SLOTS holds a number from 1 to PIPE_SLOT_COUNT (read once; tests lower it).
int PipeSlotLimit();

// One running decoder|encoder pair. The table is shared by all stream players of the process.
struct PipeSlot {
  int readFd = -1;  // the encoder's output, owned by the caller of PipeOpen; -1 while free
  ChildProcess decoder;
  ChildProcess encoder;
};

// What the decoder writes: signed 16-bit little-endian samples, interleaved.
struct PcmFormat {
  int sampleRate = 44100;
  int channels = 2;
};

struct TranscodeCommand {
  std::vector<std::string> decoder;
  std::vector<std::string> encoder;
  std::string text;  // "decoder | encoder", for logs
};

// True when the settings ask for any re-encoding (all compares exact and case-sensitive).
bool NeedsTranscoding(const CStreamSettings& settings);

// True when a file with this extension can go into the stream as it is: ".mp3" into an "mp3"
// stream, ".ogg" into an "ogg" stream (ignoring case). Anything else would corrupt the stream.
bool FitsStreamUnchanged(const std::string& ext, const CStreamSettings& settings);

// The decoder's output for the song at path, open on fd: .mp3 is always resampled to 44.1 kHz
// stereo; .ogg keeps the rate and channels that the Vorbis headers announce. None for an unknown
// extension (error empty) or a song that holds no playable audio of its kind (error says so).
std::optional<PcmFormat> DecodedFormat(const std::string& ext, int fd, const std::string& path,
                                       std::string* error);
// The same, opening the song as OpenSongFile does (error says when it cannot be opened).
std::optional<PcmFormat> DecodedFormat(const std::string& ext, const std::string& path,
                                       std::string* error);

// What the decoder is given in place of a path when it reads the song from its standard input.
inline constexpr const char* DECODER_STANDARD_INPUT = "-";

// Builds both argument vectors; path is the decoder's input (DECODER_STANDARD_INPUT for its
// standard input). None when the extension has no decoder, the format no encoder, or a setting
// that must be a number is not a plain number (error then says which; an unknown extension or
// format leaves error empty).
std::optional<TranscodeCommand> BuildTranscodeCommand(const std::string& songText,
                                                      const std::string& ext,
                                                      const CStreamSettings& settings,
                                                      const std::string& path,
                                                      const PcmFormat& source,
                                                      std::string* error);

// Starts the pair in the first free slot and returns the descriptor of the encoder's output
// (close-on-exec), or -1: no free slot (error empty) or a program that cannot start (error set).
// The decoder's standard input is input, or /dev/null for -1.
int PipeOpen(const TranscodeCommand& command, int input, std::string* error);
int PipeOpen(const TranscodeCommand& command, std::string* error);

// Closes the output, kills and reaps both children and frees the slot. Always 0.
int PipeClose(int fd);

// How many slots are taken now.
int PipeSlotsInUse();
