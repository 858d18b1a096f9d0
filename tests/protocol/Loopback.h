#pragma once
// A connected pair of loopback TCP sockets, and a fixture whose wire time-out is short enough for
// a test and long enough for a loaded (sanitizer) machine; the time-out tests shorten it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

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

// A listener on one loopback address only ("127.0.0.2"), so that another may listen on the same
// port at another address; port 0 picks a free one.
struct LoopbackListener {
  std::string address;
  Socket socket;
  int Port() const { return LocalPort(socket.Fd()); }
};

inline LoopbackListener ListenAt(const std::string& address, int port = 0) {
  LoopbackListener listener{address, Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  // As ListenTcp: the connections it leaves waiting out their close keep no other from the port.
  const int one = 1;
  const bool listening = listener.socket &&
                         ::setsockopt(listener.socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                         ::inet_pton(AF_INET, address.c_str(), &at.sin_addr) == 1 &&
                         ::bind(listener.socket.Fd(), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                         ::listen(listener.socket.Fd(), 4) == 0;
  EXPECT_TRUE(listening) << address << ":" << port;
  return listener;
}

inline LoopbackPair Connect(const LoopbackListener& listener) {
  LoopbackPair pair;
  EXPECT_TRUE(ConnectTcp(listener.address, listener.Port(), &pair.near));
  pair.far = AcceptTcp(listener.socket);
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
