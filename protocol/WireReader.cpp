/*
 * Reads ints and count-prefixed strings from a socket through one buffer whose unread bytes lie
 * between begin and end; each read first asks Need for its byte count, then consumes from begin.
 */
#include "protocol/WireReader.h"

#include <cstring>

#include "protocol/Wire.h"
#include "util/ByteOrder.h"

namespace {
// Room for a whole reply of a few hundred entries in one receive.
constexpr size_t kChunk = 64 * 1024;
}  // namespace

void WireReader::Need(size_t n) {
  if (end - begin >= n) return;
  // A request larger than the buffer gets n plus 64 KiB, so a 100-byte string on an empty reader
  // allocates 65636 bytes.
  if (capacity < n) {
    std::unique_ptr<char[]> larger(new char[n + kChunk]);
    if (end > begin) std::memcpy(larger.get(), buffer.get() + begin, end - begin);
    buffer = std::move(larger);
    capacity = n + kChunk;
  } else if (begin > 0) {
    std::memmove(buffer.get(), buffer.get() + begin, end - begin);
  }
  end -= begin;
  begin = 0;
  while (end < n) end += ReceiveSome(fd, buffer.get() + end, capacity - end);
}

int32_t WireReader::Int() {
  Need(4);
  const int32_t value = static_cast<int32_t>(LoadLE32(buffer.get() + begin));
  begin += 4;
  return value;
}

std::string WireReader::String() {
  const size_t count = static_cast<size_t>(CheckStringCount(Int()));
  Need(count);
  std::string text(buffer.get() + begin, count);
  begin += count;
  return text;
}

int32_t WireReader::Count(int32_t limit) {
  const int32_t count = Int();
  if (count < 0 || count > limit) throw CSockException(CSockException::FAILED);
  return count;
}
