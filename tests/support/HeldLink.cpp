/*
 * Forwards loopback connections to a server through a listener on a free port. One accepting
 * thread starts a passing thread per client, and each of those reads the client's first bytes
 * before sending anything on. One mutex guards the held count, the release and stop flags and the
 * thread list, and the condition variable wakes both waiting tests and held threads.
 */
#include "tests/support/HeldLink.h"

#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "protocol/SockException.h"
#include "tests/support/FreePort.h"

namespace zubtest {

namespace {

constexpr int STEP_MS = 50;  // how often the threads look whether the link is going away

}  // namespace

HeldLink::HeldLink(int serverPort, std::string heldStart)
    : serverPort(serverPort), heldStart(std::move(heldStart)) {
  if (!ListenOnFreeLoopbackPort(&listener)) throw std::runtime_error("no free port");
  port = LocalPort(listener.Fd());
  // Started last, so the thread sees the listener and port already set.
  accepting = std::thread(&HeldLink::Accept, this);
}

HeldLink::~HeldLink() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  // The accepting thread is joined before the links are walked, so no link is added while they are
  // being joined.
  accepting.join();
  for (std::thread& link : links) link.join();
}

bool HeldLink::WaitForHeld(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, timeout, [&] { return held >= count; });
}

void HeldLink::Release() {
  std::lock_guard<std::mutex> lock(mutex);
  released = true;
  changed.notify_all();
}

bool HeldLink::Stopping() {
  std::lock_guard<std::mutex> lock(mutex);
  return stopping;
}

void HeldLink::Accept() {
  while (!Stopping()) {
    pollfd p = {listener.Fd(), POLLIN, 0};
    // Polling with a timeout lets the loop see stopping within STEP_MS.
    if (poll(&p, 1, STEP_MS) <= 0) continue;
    Socket client = AcceptTcp(listener);
    std::lock_guard<std::mutex> lock(mutex);
    links.emplace_back(&HeldLink::Pass, this, std::move(client));
  }
}

void HeldLink::Pass(Socket client) {
  Socket server;
  if (!ConnectTcp("127.0.0.1", serverPort, &server)) return;
  Socket* ends[2] = {&client, &server};
  // What the client sent first decides whether the connection is held; nothing reaches the
  // server before that.
  std::string first;
  // Reads until first is as long as heldStart or stops matching its start. With heldStart "GET
  // /admin/metadata", a client sending "GET /x" ends the loop at once and is passed on unheld.
  while (first.size() < heldStart.size() && heldStart.compare(0, first.size(), first) == 0) {
    if (Stopping()) return;
    pollfd p = {client.Fd(), POLLIN, 0};
    if (poll(&p, 1, STEP_MS) <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(client.Fd(), buffer, sizeof buffer, 0);
    if (n <= 0) return;
    first.append(buffer, static_cast<size_t>(n));
  }
  if (first.compare(0, heldStart.size(), heldStart) == 0) {
    std::unique_lock<std::mutex> lock(mutex);
    ++held;
    changed.notify_all();
    // Waits without polling; the destructor sets stopping under the lock and notifies, which wakes
    // it.
    changed.wait(lock, [this] { return released || stopping; });
    if (stopping) return;
  }
  if (send(server.Fd(), first.data(), first.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(first.size()))
    return;
  while (!Stopping()) {
    pollfd p[2] = {{client.Fd(), POLLIN, 0}, {server.Fd(), POLLIN, 0}};
    if (poll(p, 2, STEP_MS) <= 0) continue;
    for (int from = 0; from < 2; ++from) {
      if (!p[from].revents) continue;
      char buffer[16384];
      const ssize_t n = recv(ends[from]->Fd(), buffer, sizeof buffer, 0);
      if (n <= 0) return;  // either end gone: both close
      try {
        SendAll(*ends[1 - from], buffer, static_cast<size_t>(n));
      } catch (const CSockException&) {
        return;
      }
    }
  }
}

}  // namespace zubtest
