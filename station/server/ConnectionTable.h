#pragma once
// The open connections of one protocol server. A connection is in its handshake until the client
// has proven its password; only then does it count against the command limit. Handshakes are
// bounded apart: each gets one deadline for the whole exchange, and when too many are under way,
// from one address or in all, one is cut short to make room for the new one, so that clients
// that send slowly (or not at all) lock nobody out, not even another client at the same address.
// The one cut is the oldest of the new one's address when that is at its allowance, else of the
// address with the most handshakes under way; of those, the oldest that has sent nothing yet
// goes first, as a client with work to do sends at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/WakeEvent.h"

struct ConnectionLimits {
  int commands = 512;  // connections past their handshake
  int handshakes = 128;
  int handshakesPerAddress = 16;
  std::chrono::milliseconds handshakeTimeout{5000};
  // Refusals of one address after its first: at most one log line with their count per interval.
  std::chrono::milliseconds refusalLogInterval{60000};
  // First refusals logged in full per interval, of all addresses together; those of further
  // addresses share one line with their count.
  int refusalFullLines = 16;
};

class ConnectionTable {
public:
  using Clock = std::chrono::steady_clock;

  // How a connection's handshake ended when it did not end by itself: too slow, or cut for a
  // newer one when too many were under way in all or from its address.
  enum class CutShort { No, TooSlow, Crowded, CrowdedAddress };

  // wake is signalled when the listener waits for a command slot and one comes free.
  ConnectionTable(const ConnectionLimits& limits, WakeEvent& wake);

  // Listener: takes a new connection in, cutting a handshake short when a bound is reached (see
  // above). False only once stopping (the caller then closes it).
  bool Admit(int fd, uint32_t address);
  // Listener: cuts every handshake past its deadline short; returns the milliseconds until the
  // next deadline, -1 for none.
  int CutOverdue();
  // Listener: false while every command slot is taken (the listener then waits to be woken).
  bool Accepting();

  // Connection thread: the client has sent its first bytes.
  void Begun(int fd);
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
  enum class Stage { Handshake, Command, TooSlow, Crowded, CrowdedAddress };
  struct Entry {
    uint32_t address;
    Clock::time_point since;
    uint64_t serial;
    Stage stage;
    bool begun = false;  // its thread has seen bytes from the client
  };

  void Cut(int fd, Entry& entry, Stage why);  // lock held
  void EndHandshake(const Entry& entry);      // lock held
  using Arrivals = std::deque<std::pair<uint64_t, int>>;  // handshakes by age: (serial, fd)
  // Drops handshakes that have ended from the front of an arrival order (lock held).
  void DropEnded(Arrivals& order);
  // The entry of a handshake still under way at that place of an arrival order, or null.
  Entry* Waiting(const std::pair<uint64_t, int>& arrival);

  // The handshakes under way from one address; some of its arrivals may have ended.
  struct Address {
    int handshakes = 0;
    Arrivals arrivals;
  };
  // Cuts one handshake of the address short: its oldest that has sent nothing, else its oldest
  // (lock held; the address may end with it).
  void CutOne(Address& address, Stage why);
  // Nothing received from the client yet, by its thread or waiting to be read (lock held).
  static bool Idle(int fd, const Entry& entry);

  const ConnectionLimits limits;
  WakeEvent& wake;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, Entry> entries;
  Arrivals arrivals;
  std::map<uint32_t, Address> addresses;  // only those with a handshake under way
  int handshakes = 0;
  int commands = 0;
  uint64_t nextSerial = 0;
  bool listenerWaits = false;
  bool stopping = false;
};
