#pragma once
// Reads a peer's ints and strings through a buffer: one receive takes whatever has arrived, so a
// long list costs a few system calls instead of two per entry. Keep one reader for the rest of a
// connection once it is made: what it has read ahead belongs to the next message. Each wait is
// bounded as in ReceiveAll, and every failure throws CSockException as the wire primitives do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class WireReader {
public:
  explicit WireReader(int fd) : fd(fd) {}
  WireReader(const WireReader&) = delete;
  WireReader& operator=(const WireReader&) = delete;

  int32_t Int();
  // A count below 0 or above MAX_WIRE_STRING throws CSockException(-1) before any allocation.
  std::string String();
  // An int32 count of 0 to limit; anything else throws CSockException(-1).
  int32_t Count(int32_t limit);
  // True when nothing has been read ahead.
  bool Drained() const { return begin == end; }

private:
  // Makes n bytes available from begin.
  void Need(size_t n);

  int fd;
  std::unique_ptr<char[]> buffer;  // not zero-filled: it is only ever read where received
  size_t capacity = 0;
  size_t begin = 0;
  size_t end = 0;
};
