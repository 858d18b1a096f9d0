#pragma once
// One end of an IPv4 TCP connection.
#include <cstdint>

struct IPv4Endpoint {
  uint32_t address = 0;  // most significant byte first: 127.0.0.1 is 0x7F000001
  uint16_t port = 0;

  bool operator==(const IPv4Endpoint&) const = default;
};
