#pragma once
// The data of one song as the stream player reads it: a file sent unchanged, the output of a
// decoder|encoder pipe, or bytes encoded before and kept. Closing ends the pipe's processes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

class SongSource {
public:
  // The bytes of an open song file (see OpenSongFile) as they are, but for an MP3 file's ID3v2
  // tags: a stream carries its title in its own metadata, and a large cover picture would reach
  // the listeners' decoders.
  static std::unique_ptr<SongSource> FromFile(UniqueFd fd, bool mp3);
  // Takes a descriptor from PipeOpen. A pipe that gives nothing for stallLimit (zero: no limit)
  // while it is read counts as stalled: its decoder or encoder hangs.
  static std::unique_ptr<SongSource> FromPipe(int fd, std::chrono::milliseconds stallLimit = {});
  // Bytes in memory, shared with whoever else keeps them.
  static std::unique_ptr<SongSource> FromMemory(std::shared_ptr<const std::string> bytes);
  ~SongSource();
  SongSource(const SongSource&) = delete;
  SongSource& operator=(const SongSource&) = delete;

  bool IsPipe() const { return pipe; }
  // The last Read ended because the pipe stalled.
  bool Stalled() const { return stalled; }

  // Fills buffer; fewer bytes only at the end of the data, on a read error, when stop() turns
  // true while a pipe has nothing to give (it is asked every 100 ms), or when the pipe stalls.
  size_t Read(uint8_t* buffer, size_t size, const std::function<bool()>& stop);

private:
  SongSource(int fd, bool pipe, std::chrono::milliseconds stallLimit)
      : fd(fd), pipe(pipe), stallLimit(stallLimit) {}
  UniqueFd fd;  // a pipe's is closed by PipeClose, which also ends its processes; -1 for memory
  bool pipe;
  std::chrono::milliseconds stallLimit;
  bool stalled = false;
  // A pipe is drained in large gulps: the encoder then works in bursts instead of waking for
  // every block that the paced stream takes.
  std::vector<uint8_t> ahead;
  size_t aheadPos = 0;
  std::shared_ptr<const std::string> memory;
  size_t memoryPos = 0;
};
