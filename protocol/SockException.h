#pragma once
// The one failure of the wire primitives. It is deliberately not a std::exception: callers
// catch socket failures and standard exceptions in separate handlers.
#include <cstdint>

class CSockException {
public:
  enum { TIMED_OUT = 10060, PEER_CLOSED = 0, FAILED = -1 };

  explicit CSockException(int32_t code) : code(code) {}
  int32_t GetCode() const { return code; }

  // 10060: no progress within the step bound; 0: the peer closed; -1: anything else.
  int32_t code;
};
