/*
 * Implements the three kinds of SongSource behind one Read. Memory is served from the shared
 * string through a cursor. A file is read straight into the caller's buffer. A pipe is polled
 * every 100 ms, so stop() and the stall limit are checked while it is quiet, and it is drained
 * through the read-ahead buffer. Destruction hands a pipe's descriptor to PipeClose.
 */
#include "station/stream/SongSource.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "station/stream/AudioProbe.h"
#include "station/stream/TranscodePipe.h"

std::unique_ptr<SongSource> SongSource::FromFile(UniqueFd fd, bool mp3) {
  // Reading starts at the offset Mp3AudioStart returns, so the bytes before it are never streamed.
  if (mp3) lseek(fd.Get(), Mp3AudioStart(fd.Get()), SEEK_SET);
  return std::unique_ptr<SongSource>(new SongSource(fd.Release(), false, {}));
}

std::unique_ptr<SongSource> SongSource::FromPipe(int fd, std::chrono::milliseconds stallLimit) {
  return std::unique_ptr<SongSource>(new SongSource(fd, true, stallLimit));
}

std::unique_ptr<SongSource> SongSource::FromMemory(std::shared_ptr<const std::string> bytes) {
  std::unique_ptr<SongSource> source(new SongSource(-1, false, {}));
  source->memory = std::move(bytes);
  return source;
}

SongSource::~SongSource() {
  if (pipe) PipeClose(fd.Release());
}

namespace {

constexpr size_t READ_AHEAD = 64 * 1024;  // the capacity of a Linux pipe

}  // namespace

size_t SongSource::Read(uint8_t* buffer, size_t size, const std::function<bool()>& stop) {
  if (memory) {
    // memoryPos only grows by take, so it never passes the size; at the end take is 0, which
    // Read's callers take as end of data.
    const size_t take = std::min(size, memory->size() - memoryPos);
    std::memcpy(buffer, memory->data() + memoryPos, take);
    memoryPos += take;
    return take;
  }
  using Clock = std::chrono::steady_clock;
  size_t got = 0;
  // Reset only when poll reports data, so the stall limit measures time without any data.
  Clock::time_point waitingSince = Clock::now();
  while (got < size) {
    if (aheadPos < ahead.size()) {
      size_t take = std::min(size - got, ahead.size() - aheadPos);
      std::memcpy(buffer + got, ahead.data() + aheadPos, take);
      aheadPos += take;
      got += take;
      continue;
    }
    if (pipe) {
      pollfd p = {fd.Get(), POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR) break;
      // Covers both a timeout and a poll cut short by a signal.
      if (ready <= 0) {
        if (stop && stop()) break;
        if (stallLimit.count() > 0 && Clock::now() - waitingSince > stallLimit) {
          stalled = true;
          break;
        }
        continue;
      }
      waitingSince = Clock::now();
    }
    if (pipe) {
      ahead.resize(READ_AHEAD);
      ssize_t n = read(fd.Get(), ahead.data(), ahead.size());
      // On end or error the buffer is emptied, so no stale bytes are served afterwards.
      ahead.resize(n > 0 ? static_cast<size_t>(n) : 0);
      aheadPos = 0;
      if (n == 0 || (n < 0 && errno != EINTR)) break;
      continue;
    }
    ssize_t n = read(fd.Get(), buffer + got, size - got);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      break;
  }
  return got;
}
