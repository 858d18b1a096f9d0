/*
 * Holds the descriptor helpers: a write loop that sends every byte, a close-on-exec pipe, and an
 * open that only ever yields a regular file and otherwise reports the file type or errno.
 */
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes with bytes still left makes no progress, so it ends the loop as a
    // failure instead of spinning.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

Pipe MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "Cannot create a pipe");
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

RegularFile OpenRegularFile(const std::string& path) {
  RegularFile file;
  struct stat st;
  // A device is not even opened.
  if (::stat(path.c_str(), &st) != 0) {
    file.error = errno;
    return file;
  }
  file.type = st.st_mode & S_IFMT;
  // Anything that is not a regular file leaves fd closed and error 0, so callers tell this case by
  // type.
  if (!S_ISREG(st.st_mode)) return file;
  // Without blocking: the name may have become a FIFO since.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    file.error = errno;
    return file;
  }
  // The type is taken again from the open descriptor, because the name may have been swapped
  // between stat and open.
  file.type = st.st_mode & S_IFMT;
  if (!S_ISREG(st.st_mode)) return file;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    file.error = errno;
    return file;
  }
  file.fd = std::move(fd);
  return file;
}
