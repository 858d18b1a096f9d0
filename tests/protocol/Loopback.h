#pragma once
// A connected pair of loopback TCP sockets, and a fixture whose wire time-out is short enough for
// a test and long enough for a loaded (sanitizer) machine; the time-out tests shorten it.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/Wire.h"

struct LoopbackPair {
  Socket near;  // the connecting side
  Socket far;   // the accepted side
};

inline LoopbackPair MakeLoopbackPair() {
  LoopbackPair pair;
  Socket listener;
  EXPECT_TRUE(ListenTcp(0, &listener));
  const int port = LocalPort(listener.Fd());
  EXPECT_GT(port, 0);
  EXPECT_TRUE(ConnectTcp("127.0.0.1", port, &pair.near));
  pair.far = AcceptTcp(listener);
  return pair;
}

class WireFixture : public ::testing::Test {
protected:
  void SetUp() override { SetWireTimeout(std::chrono::seconds(5)); }
  void TearDown() override { SetWireTimeout(std::chrono::seconds(30)); }
};

// The code of the CSockException that f throws; 12345 when it throws none.
template <typename F>
int SockCode(F f) {
  try {
    f();
  } catch (const CSockException& e) {
    return e.code;
  }
  return 12345;
}
