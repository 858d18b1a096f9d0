#pragma once
// Collects ints and strings in their wire form so that a long reply leaves in one send.
#include <cstdint>
#include <string>

#include "protocol/Wire.h"

class WireBuffer {
public:
  void AppendInt(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    data.append(bytes, 4);
  }
  void AppendString(const std::string& text) {
    AppendInt(static_cast<int32_t>(text.size()));
    data += text;
  }
  void Send(int fd) const {
    if (!data.empty()) SendAll(fd, data.data(), data.size());
  }
  const std::string& Bytes() const { return data; }

private:
  std::string data;
};
