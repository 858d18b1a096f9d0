/*
 * Checks stream settings, works out the PCM a song's decoder will emit, and builds decoder and
 * encoder argument vectors from "@T@" templates. The usual order is DecodedFormat, then
 * BuildTranscodeCommand with that format, then PipeOpen, and PipeClose on the returned descriptor.
 * PipeOpen starts both children in a free slot of a process-wide table guarded by one mutex. A
 * slot counts as taken while its readFd is 0 or more, and PipeClose finds it again by that
 * descriptor.
 */
#include "station/stream/TranscodePipe.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "station/stream/AudioProbe.h"
#include "station/stream/CommandLine.h"
#include "station/stream/SongFile.h"
#include "util/Ascii.h"
#include "util/Format.h"

namespace {

// madplay resamples to 44.1 kHz and makes stereo of mono, so its output is always the same.
constexpr const char* MP3_DECODER = "madplay -R 44100 -S -o raw:- \"@T@\"";
constexpr const char* OGG_DECODER = "oggdec --raw \"@T@\" -o -";
// Must match madplay's -R 44100 -S flags above, because lame and oggenc are told the raw rate and
// channels from this value.
constexpr PcmFormat MP3_DECODED = {44100, 2};

// Guards every read and write of pipeSlots, including the spawning in PipeOpen, so two callers can
// never take the same slot.
std::mutex pipeSlotsMutex;
std::array<PipeSlot, PIPE_SLOT_COUNT> pipeSlots;

bool IsUnchanged(const std::string& value) { return value == STREAM_UNCHANGED; }

bool IsDigits(const std::string& s, size_t maxLength) {
  if (s.empty() || s.size() > maxLength) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "0000" is refused and "0128" accepted; with maxLength 4 the largest value is 9999.
bool IsPositiveInteger(const std::string& s, size_t maxLength) {
  return IsDigits(s, maxLength) && s.find_first_not_of('0') != std::string::npos;
}

// An optional minus, digits, and optionally a point with more digits: "-1", "5", "2.5".
bool IsPlainDecimal(const std::string& s) {
  // "-" alone leaves rest empty and fails; "2." and ".5" fail because both sides of the point need
  // one to four digits.
  std::string rest = !s.empty() && s[0] == '-' ? s.substr(1) : s;
  size_t point = rest.find('.');
  if (point == std::string::npos) return IsDigits(rest, 4);
  return IsDigits(rest.substr(0, point), 4) && IsDigits(rest.substr(point + 1), 4);
}

bool RefuseSetting(const char* name, const std::string& value, std::string* error) {
  *error = std::string("Invalid stream setting ") + name + " \"" + value +
           "\": a plain number is expected";
  return false;
}

// Only the setting that the chosen format uses is checked: the bitrate for mp3, and the Ogg
// quality for anything else. These strings are appended to the encoder text as they are, so only
// plain numbers get that far.
bool CheckNumbers(const CStreamSettings& s, std::string* error) {
  bool mp3 = s.StreamFormat == "mp3";
  if (mp3 && !IsUnchanged(s.StreamBitrate) && !IsPositiveInteger(s.StreamBitrate, 4))
    return RefuseSetting("StreamBitrate", s.StreamBitrate, error);
  if (!mp3 && !IsUnchanged(s.StreamOggQuality) && !IsPlainDecimal(s.StreamOggQuality))
    return RefuseSetting("StreamOggQuality", s.StreamOggQuality, error);
  if (!IsUnchanged(s.StreamSampleRate) && !IsPositiveInteger(s.StreamSampleRate, 6))
    return RefuseSetting("StreamSampleRate", s.StreamSampleRate, error);
  return true;
}

// Example: mp3 with bitrate "128", other settings unchanged and input {48000, 1} gives "lame -r -s
// 48 -m m -b 128 - -". Input at 44100 Hz would give "-s 44.1". A mono stream downmixes only input
// that is stereo.
std::string EncoderText(const CStreamSettings& s, const PcmFormat& in) {
  bool downmix = s.StreamAudioFormat == "Mono" && in.channels == 2;
  std::string text;
  if (s.StreamFormat == "mp3") {
    // Debian's lame reads raw input little-endian already; the rate and channels of the raw
    // data must be stated or it is taken as 44.1 kHz stereo.
    text = "lame -r -s " + FormatText("%g", in.sampleRate / 1000.0);
    if (in.channels == 1) text += " -m m";
    if (!IsUnchanged(s.StreamBitrate)) text += " -b " + s.StreamBitrate;
    if (!IsUnchanged(s.StreamSampleRate))
      text += " --resample " + FormatText("%g", atoi(s.StreamSampleRate.c_str()) / 1000.0);
    if (downmix) text += " -a";
    text += " - -";
  } else {
    text = "oggenc -Q -r -R " + std::to_string(in.sampleRate) + " -C " +
           std::to_string(in.channels);
    if (!IsUnchanged(s.StreamOggQuality)) text += " -q " + s.StreamOggQuality;
    if (!IsUnchanged(s.StreamSampleRate)) text += " --resample " + s.StreamSampleRate;
    // oggenc refuses to downmix what is mono already.
    if (downmix) text += " --downmix";
    // The "@T@" after -t is the slot that BuildTranscodeCommand pairs with songText.
    text += " -t \"@T@\" -c STREAMER=Qorvindale -";
  }
  return text;
}

// A path that begins with "-" would be read as an option.
std::string PathArgument(const std::string& path) {
  // Example: "-x.mp3" becomes "./-x.mp3", while "-" is kept so the decoder reads its standard
  // input.
  if (path == DECODER_STANDARD_INPUT) return path;
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

}  // namespace

int PipeSlotLimit() {
  // Read once per process. Unset, "0", "abc" or "17" all give 16, and "4" gives 4.
  static const int limit = [] {
    const char* text = std::getenv("ZUB_TRANSCODE_SLOTS");
    const int wanted = text ? std::atoi(text) : 0;
    return wanted >= 1 && wanted <= PIPE_SLOT_COUNT ? wanted : PIPE_SLOT_COUNT;
  }();
  return limit;
}

bool NeedsTranscoding(const CStreamSettings& s) {
  if (s.StreamFormat == "mp3")
    return !IsUnchanged(s.StreamBitrate) || !IsUnchanged(s.StreamSampleRate) ||
           !IsUnchanged(s.StreamAudioFormat);
  if (s.StreamFormat == "ogg")
    return !IsUnchanged(s.StreamOggQuality) || !IsUnchanged(s.StreamSampleRate) ||
           !IsUnchanged(s.StreamAudioFormat);
  // Any other format counts as needing transcoding, although BuildTranscodeCommand gives no
  // command for it.
  return true;
}

bool FitsStreamUnchanged(const std::string& ext, const CStreamSettings& settings) {
  return (settings.StreamFormat == "mp3" && EqualsNoCaseAscii(ext, ".mp3")) ||
         (settings.StreamFormat == "ogg" && EqualsNoCaseAscii(ext, ".ogg"));
}

std::optional<PcmFormat> DecodedFormat(const std::string& ext, int fd, const std::string& path,
                                       std::string* error) {
  // Cleared first, so none with an empty error always means the extension is neither .mp3 nor
  // .ogg.
  error->clear();
  const bool mp3 = EqualsNoCaseAscii(ext, ".mp3");
  if (!mp3 && !EqualsNoCaseAscii(ext, ".ogg")) return std::nullopt;
  std::optional<PcmFormat> format;
  if (mp3)
    format = LooksLikeMp3(fd) ? std::optional<PcmFormat>(MP3_DECODED) : std::nullopt;
  else
    format = ProbeOggVorbis(fd);
  if (!format) *error = "No playable audio in " + path;
  return format;
}

std::optional<PcmFormat> DecodedFormat(const std::string& ext, const std::string& path,
                                       std::string* error) {
  error->clear();
  if (!EqualsNoCaseAscii(ext, ".mp3") && !EqualsNoCaseAscii(ext, ".ogg")) return std::nullopt;
  // When the song cannot be opened, the error set by OpenSongFile is what the caller sees.
  const UniqueFd fd = OpenSongFile(path, error);
  if (!fd) return std::nullopt;
  return DecodedFormat(ext, fd.Get(), path, error);
}

std::optional<TranscodeCommand> BuildTranscodeCommand(const std::string& songText,
                                                      const std::string& ext,
                                                      const CStreamSettings& settings,
                                                      const std::string& path,
                                                      const PcmFormat& source,
                                                      std::string* error) {
  error->clear();
  const char* decoder = EqualsNoCaseAscii(ext, ".mp3")   ? MP3_DECODER
                        : EqualsNoCaseAscii(ext, ".ogg") ? OGG_DECODER
                                                               : nullptr;
  // The extension and the format are checked before CheckNumbers, which is why an unknown
  // extension or format leaves error empty.
  if (!decoder) return std::nullopt;
  if (settings.StreamFormat != "mp3" && settings.StreamFormat != "ogg") return std::nullopt;
  if (!CheckNumbers(settings, error)) return std::nullopt;
  // Only an mp3 stream is limited here; an Ogg source announcing more channels is passed to oggenc
  // with its count.
  if (settings.StreamFormat == "mp3" && source.channels > 2) {
    *error = "Cannot stream more than two channels as MP3: " + path;
    return std::nullopt;
  }
  TranscodeCommand command;
  command.decoder = SplitCommandLine(decoder, PathArgument(path));
  command.encoder = SplitCommandLine(EncoderText(settings, source), songText);
  // Used only for logs; the children start from the two vectors.
  command.text = JoinCommandLine(command.decoder) + " | " + JoinCommandLine(command.encoder);
  return command;
}

int PipeOpen(const TranscodeCommand& command, std::string* error) {
  return PipeOpen(command, -1, error);
}

int PipeOpen(const TranscodeCommand& command, int input, std::string* error) {
  error->clear();
  // A command with an empty vector gives -1 with error empty, the same result as no free slot.
  if (command.decoder.empty() || command.encoder.empty()) return -1;
  std::lock_guard<std::mutex> lock(pipeSlotsMutex);
  PipeSlot* slot = nullptr;
  // Slots at or above PipeSlotLimit are never handed out.
  for (int i = 0; i < PipeSlotLimit() && !slot; ++i)
    if (pipeSlots[i].readFd < 0) slot = &pipeSlots[i];
  if (!slot) return -1;

  try {
    Pipe pcm = MakePipe();
    Pipe encoded = MakePipe();
    SpawnOptions decoderHandles;
    if (input >= 0) decoderHandles.in = ChildHandle::From(input);
    decoderHandles.out = ChildHandle::From(pcm.write.Get());
    ChildProcess decoder(command.decoder, decoderHandles);
    SpawnOptions encoderHandles;
    encoderHandles.in = ChildHandle::From(pcm.read.Get());
    encoderHandles.out = ChildHandle::From(encoded.write.Get());
    ChildProcess encoder(command.encoder, encoderHandles);
    // The slot is filled only after both children have started, so a throw leaves it free.
    slot->decoder = std::move(decoder);
    slot->encoder = std::move(encoder);
    // Release hands the read end to the caller, and a readFd of 0 or more marks the slot taken.
    slot->readFd = encoded.read.Release();
    return slot->readFd;
  } catch (const std::system_error& e) {
    *error = e.what();  // a child already started is killed and reaped on the way out
    return -1;
  }
}

int PipeClose(int fd) {
  // The children are moved out under the lock but killed after it is released, so other pipe calls
  // do not wait on the kill. A descriptor that no slot holds is still closed.
  ChildProcess decoder, encoder;
  {
    std::lock_guard<std::mutex> lock(pipeSlotsMutex);
    for (PipeSlot& s : pipeSlots)
      if (s.readFd == fd && fd >= 0) {
        decoder = std::move(s.decoder);
        encoder = std::move(s.encoder);
        s.readFd = -1;
        break;
      }
  }
  // Closing first makes a child that is still writing stop at once even before the kill.
  if (fd >= 0) close(fd);
  decoder.Kill();
  encoder.Kill();
  return 0;
}

int PipeSlotsInUse() {
  std::lock_guard<std::mutex> lock(pipeSlotsMutex);
  int used = 0;
  // Counts all PIPE_SLOT_COUNT entries, not only those below the limit.
  for (const PipeSlot& s : pipeSlots) used += s.readFd >= 0;
  return used;
}
