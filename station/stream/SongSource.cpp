#include "station/stream/SongSource.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "station/stream/TranscodePipe.h"

std::unique_ptr<SongSource> SongSource::OpenFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SongSource>(new SongSource(fd, false));
}

std::unique_ptr<SongSource> SongSource::FromPipe(int fd) {
  return std::unique_ptr<SongSource>(new SongSource(fd, true));
}

SongSource::~SongSource() {
  if (pipe)
    PipeClose(fd);
  else
    close(fd);
}

size_t SongSource::Read(uint8_t* buffer, size_t size, const std::function<bool()>& stop) {
  size_t got = 0;
  while (got < size) {
    if (pipe) {
      pollfd p = {fd, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) {
        if (stop && stop()) break;
        continue;
      }
    }
    ssize_t n = read(fd, buffer + got, size - got);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      break;
  }
  return got;
}
