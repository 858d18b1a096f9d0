#pragma once
// A link to a server on this machine (a real Icecast, say) that passes every byte both ways, but
// holds each connection whose first bytes begin with a given text until the test releases it:
// a slow link, slow at the very moment the test chooses.
//
//   zubtest::HeldLink link(icecast.Port(), "GET /admin/metadata");
//   ... point the program at link.Port() ...
//   ASSERT_TRUE(link.WaitForHeld(1, 10s));   // the program waits for that answer now
//   link.Release();                          // held and later connections go through
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Wire.h"

namespace zubtest {

class HeldLink {
public:
  HeldLink(int serverPort, std::string heldStart);
  ~HeldLink();
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  int Port() const { return port; }
  // Waits until count connections were held (released ones count too).
  bool WaitForHeld(size_t count, std::chrono::milliseconds timeout);
  void Release();

private:
  void Accept();
  void Pass(Socket client);
  bool Stopping();

  const int serverPort;
  const std::string heldStart;
  Socket listener;
  int port = 0;
  std::mutex mutex;
  std::condition_variable changed;
  size_t held = 0;
  bool released = false;
  bool stopping = false;
  std::vector<std::thread> links;  // one a connection, joined at the end
  std::thread accepting;
};

}  // namespace zubtest
