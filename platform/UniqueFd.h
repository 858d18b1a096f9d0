#pragma once
// A file descriptor that closes itself: the one owner type for pipes, sockets and files opened
// with the POSIX calls.
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const noexcept { return fd; }
  bool IsValid() const noexcept { return fd >= 0; }
  explicit operator bool() const noexcept { return IsValid(); }

  // Gives up ownership without closing.
  int Release() noexcept { return std::exchange(fd, -1); }
  // Closes the descriptor held (if any) and takes fd.
  void Reset(int newFd = -1) noexcept {
    if (fd >= 0) ::close(fd);
    fd = newFd;
  }

private:
  int fd = -1;
};

// Writes every byte, going on after interruptions and partial writes; false (errno set) on
// failure.
bool WriteAll(int fd, const void* data, size_t size);

// Both ends of a pipe, created close-on-exec. Throws std::system_error when it cannot be made.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};
Pipe MakePipe();

// A file opened by OpenRegularFile, or what stood in the way.
struct RegularFile {
  UniqueFd fd;      // open when the path names a regular file
  mode_t type = 0;  // the S_IFMT bits of what the path names; 0 when it could not be looked at
  int error = 0;    // errno when it could not be looked at or opened
};

// Opens the file at path (links followed) for reading, close-on-exec, with ordinary blocking
// reads, but only a regular file: a FIFO would wait in its open for a writer, and a device may
// act on being opened. Whatever the name holds by the time of the open, the open never blocks.
RegularFile OpenRegularFile(const std::string& path);
