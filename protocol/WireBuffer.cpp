/*
 * Appends little-endian 32-bit ints and count-prefixed strings to one byte string, which Send
 * passes whole to a single SendAll call.
 */
#include "protocol/WireBuffer.h"

#include "protocol/Wire.h"
#include "util/ByteOrder.h"

void WireBuffer::AppendInt(int32_t value) {
  char bytes[4];
  StoreLE32(bytes, static_cast<uint32_t>(value));
  data.append(bytes, sizeof bytes);
}

void WireBuffer::AppendString(const std::string& text) {
  // The count goes out as an int32, so a longer text could not be described.
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw CSockException(CSockException::FAILED);
  AppendInt(static_cast<int32_t>(text.size()));
  data += text;
}

void WireBuffer::Send(int fd) const {
  if (!data.empty()) SendAll(fd, data.data(), data.size());
}
