#pragma once
// The open connections of one protocol server. A connection is in its handshake until the client
// has proven its password; only then does it count against the command limit. Handshakes are
// bounded apart: each gets one deadline for the whole exchange, each address only a few at once,
// and when too many are under way the oldest one is cut short, so that clients that send slowly
// (or not at all) cannot lock anybody else out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/WakeEvent.h"

struct ConnectionLimits {
  int commands = 512;  // connections past their handshake
  int handshakes = 128;
  int handshakesPerAddress = 16;
  std::chrono::milliseconds handshakeTimeout{5000};
};

class ConnectionTable {
public:
  using Clock = std::chrono::steady_clock;

  // How a connection's handshake ended when it did not end by itself.
  enum class CutShort { No, TooSlow, Crowded };

  // wake is signalled when the listener waits for a command slot and one comes free.
  ConnectionTable(const ConnectionLimits& limits, WakeEvent& wake);

  // Listener: takes a new connection in. False when its address has too many handshakes under
  // way already (the caller closes it; `firstRefusal` tells whether to log it). May cut the
  // oldest handshake short to make room.
  bool Admit(int fd, uint32_t address, bool* firstRefusal);
  // Listener: cuts every handshake past its deadline short; returns the milliseconds until the
  // next deadline, -1 for none.
  int CutOverdue();
  // Listener: false while every command slot is taken (the listener then waits to be woken).
  bool Accepting();

  // Connection thread: the client has proven its password. False when the handshake was cut
  // short meanwhile.
  bool HandshakeDone(int fd);
  // Connection thread: the connection ends; closes fd under the lock (so that the listener
  // never touches a reused descriptor) and says whether its handshake was cut short.
  CutShort Close(int fd);

  // Stopping: no more connections; every open one is cut; waits until all have ended.
  void StopAll();
  void Remove(int fd);  // a connection whose thread never started (its descriptor is closed)

private:
  enum class Stage { Handshake, Command, TooSlow, Crowded };
  struct Entry {
    uint32_t address;
    Clock::time_point since;
    uint64_t serial;
    Stage stage;
  };

  void Cut(int fd, Entry& entry, Stage why);  // lock held
  void EndHandshake(const Entry& entry);      // lock held
  // Drops handshakes that have ended from the front of the arrival order (lock held).
  void DropEnded();

  const ConnectionLimits limits;
  WakeEvent& wake;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, Entry> entries;
  std::deque<std::pair<uint64_t, int>> arrivals;  // handshakes by age: (serial, fd)
  std::map<uint32_t, int> handshakesFrom;
  std::set<uint32_t> refusing;  // addresses refused since their handshakes last all ended
  int handshakes = 0;
  int commands = 0;
  uint64_t nextSerial = 0;
  bool listenerWaits = false;
  bool stopping = false;
};
