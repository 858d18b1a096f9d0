#include "station/stream/SongFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

UniqueFd OpenSongFile(const std::string& path, std::string* error) {
  error->clear();
  auto cannotOpen = [&](int code) {
    *error = "Cannot open " + path + ": " + std::strerror(code);
    return UniqueFd();
  };
  auto notRegular = [&] {
    *error = "Cannot play " + path + ": it is not a regular file";
    return UniqueFd();
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return cannotOpen(errno);
  if (!S_ISREG(st.st_mode)) return notRegular();
  // Without blocking: the name may have become a FIFO since the check.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return cannotOpen(errno);
  if (::fstat(fd.Get(), &st) != 0) return cannotOpen(errno);
  if (!S_ISREG(st.st_mode)) return notRegular();
  // The decoder reads this same open file: it must see ordinary blocking reads.
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}
