/*
 * Picks loopback ports for test servers by random trial between 20001 and the start of the
 * system's outgoing range. It keeps the bound socket, so the chosen port stays taken until the
 * caller lets it go.
 */
#include "tests/support/FreePort.h"

#include <fstream>
#include <random>

namespace zubtest {

namespace {

// The first port of the system's range for outgoing connections.
int EphemeralPortsStart() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  // A start at or below 20100 falls back to 32768, so last - first stays above 100 and the modulo
  // below never divides by zero.
  return range >> low && low > 20100 ? low : 32768;
}

bool PortFree(int port) {
  Socket probe;
  return ListenTcp(port, &probe);
}

}  // namespace

bool ListenOnFreeLoopbackPort(Socket* listener, bool pairBelow) {
  const int first = 20000;
  const int last = EphemeralPortsStart() - 1;
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int candidate = first + 1 + static_cast<int>(random() % static_cast<unsigned>(last - first));
    Socket socket;
    if (ListenTcp(candidate, &socket) && (!pairBelow || PortFree(candidate - 1))) {
      *listener = std::move(socket);
      return true;
    }
  }
  return false;
}

int FreeLoopbackPort(bool pairBelow) {
  Socket probe;
  return ListenOnFreeLoopbackPort(&probe, pairBelow) ? LocalPort(probe.Fd()) : 0;
}

}  // namespace zubtest
