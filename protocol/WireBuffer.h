#pragma once
// Collects ints and strings in their wire form, so that a message leaves in one send and can be
// built under a lock and sent after it.
#include <cstdint>
#include <string>

class WireBuffer {
public:
  void AppendInt(int32_t value);
  // The count, then the bytes (embedded zero bytes too).
  void AppendString(const std::string& text);
  void Append(const WireBuffer& other) { data += other.data; }
  // Sends every byte; throws CSockException as SendAll does.
  void Send(int fd) const;

  const std::string& Bytes() const { return data; }
  bool Empty() const { return data.empty(); }

private:
  std::string data;
};
