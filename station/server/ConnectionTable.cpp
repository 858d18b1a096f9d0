/*
 * Tracks each connection by descriptor in entries, and its handshake by age in arrivals, in all
 * and per address. Admit records a handshake, cutting one short first when a bound is reached;
 * HandshakeDone moves it to the command stage; Close or Remove drops it. Cutting only shuts the
 * socket down and marks the stage, and the connection's own thread then calls Close, which reports
 * the mark. Arrival lists are pruned lazily from their front.
 */
#include "station/server/ConnectionTable.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

ConnectionTable::ConnectionTable(const ConnectionLimits& limits, WakeEvent& wake)
    : limits(limits), wake(wake) {}

bool ConnectionTable::Admit(int fd, uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex);
  if (stopping) return false;
  auto from = addresses.find(address);
  // The address's own cut comes first; it also lowers handshakes, so the bound in all below may no
  // longer be reached.
  if (from != addresses.end() && from->second.handshakes >= limits.handshakesPerAddress) {
    // Refusing the newest instead would let idle connections of a stranger at the same address
    // (another user of the machine, a shared NAT address) lock its real clients out.
    CutOne(from->second, Stage::CrowdedAddress);
  }
  if (handshakes >= limits.handshakes && !addresses.empty()) {
    // The busiest address gives way: one with few handshakes (the owner's) keeps them.
    auto busiest = addresses.begin();
    // Every address kept here has a handshake under way, so after DropEnded its front exists. A
    // tie goes to the address whose oldest handshake has the lower serial: with A and B at 3 each
    // and oldest serials 10 and 7, B is cut.
    for (auto it = addresses.begin(); it != addresses.end(); ++it) {
      DropEnded(it->second.arrivals);
      const bool more = it->second.handshakes > busiest->second.handshakes;
      const bool older = it->second.handshakes == busiest->second.handshakes &&
                         it->second.arrivals.front().first < busiest->second.arrivals.front().first;
      if (more || older) busiest = it;
    }
    CutOne(busiest->second, Stage::Crowded);
  }
  // Waiting compares this serial, so an arrival left by an earlier connection on the same
  // descriptor is never taken for this one.
  const uint64_t serial = nextSerial++;
  entries[fd] = Entry{address, Clock::now(), serial, Stage::Handshake};
  arrivals.emplace_back(serial, fd);
  Address& mine = addresses[address];
  mine.arrivals.emplace_back(serial, fd);
  ++mine.handshakes;
  ++handshakes;
  return true;
}

int ConnectionTable::CutOverdue() {
  std::lock_guard<std::mutex> lock(mutex);
  const Clock::time_point now = Clock::now();
  // Arrivals are in admission order, so deadlines rise along it and the first not yet due ends the
  // walk; Cut's new stage makes DropEnded pop each one cut.
  for (;;) {
    DropEnded(arrivals);
    if (arrivals.empty()) return -1;
    const int fd = arrivals.front().second;
    Entry& oldest = entries.at(fd);
    const Clock::time_point deadline = oldest.since + limits.handshakeTimeout;
    if (deadline > now) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      // duration_cast truncates, so 1 is added to land after the deadline: 4.7 ms left returns 5.
      return static_cast<int>(left.count()) + 1;
    }
    Cut(fd, oldest, Stage::TooSlow);
  }
}

bool ConnectionTable::Accepting() {
  std::lock_guard<std::mutex> lock(mutex);
  // Remembered so that Close signals wake only while the listener is waiting.
  listenerWaits = commands >= limits.commands;
  return !listenerWaits;
}

void ConnectionTable::Begun(int fd) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = entries.find(fd);
  if (it != entries.end()) it->second.begun = true;
}

bool ConnectionTable::HandshakeDone(int fd) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = entries.find(fd);
  if (it == entries.end() || it->second.stage != Stage::Handshake) return false;
  EndHandshake(it->second);
  it->second.stage = Stage::Command;
  ++commands;
  return true;
}

ConnectionTable::CutShort ConnectionTable::Close(int fd) {
  std::lock_guard<std::mutex> lock(mutex);
  CutShort result = CutShort::No;
  auto it = entries.find(fd);
  if (it != entries.end()) {
    switch (it->second.stage) {
      case Stage::Handshake:
        EndHandshake(it->second);
        break;
      case Stage::Command:
        // Only the step from full to one free signals: with 512 slots, 512 becoming 511.
        if (commands-- == limits.commands && listenerWaits) wake.Signal();
        break;
      // Cut already ended these handshakes, so only the mark is reported.
      case Stage::TooSlow:
        result = CutShort::TooSlow;
        break;
      case Stage::Crowded:
        result = CutShort::Crowded;
        break;
      case Stage::CrowdedAddress:
        result = CutShort::CrowdedAddress;
        break;
    }
    entries.erase(it);
  }
  ::close(fd);
  changed.notify_all();
  return result;
}

void ConnectionTable::Remove(int fd) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = entries.find(fd);
  if (it == entries.end()) return;
  if (it->second.stage == Stage::Handshake) EndHandshake(it->second);
  entries.erase(it);
  changed.notify_all();
}

void ConnectionTable::StopAll() {
  std::unique_lock<std::mutex> lock(mutex);
  stopping = true;
  for (const auto& entry : entries) ::shutdown(entry.first, SHUT_RDWR);
  // Each shut socket makes its thread fail and call Close; Remove covers threads never started,
  // and both notify changed.
  changed.wait(lock, [this] { return entries.empty(); });
}

void ConnectionTable::Cut(int fd, Entry& entry, Stage why) {
  // The connection's own thread sees its socket fail and ends; the descriptor stays its own.
  ::shutdown(fd, SHUT_RDWR);
  EndHandshake(entry);
  entry.stage = why;
}

bool ConnectionTable::Idle(int fd, const Entry& entry) {
  int waiting = 0;
  // A failing ioctl counts as not idle.
  return !entry.begun && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
}

void ConnectionTable::CutOne(Address& address, Stage why) {
  DropEnded(address.arrivals);
  int victim = address.arrivals.front().second;
  for (const auto& arrival : address.arrivals) {
    const Entry* entry = Waiting(arrival);
    if (entry != nullptr && Idle(arrival.second, *entry)) {
      victim = arrival.second;
      break;
    }
  }
  Cut(victim, entries.at(victim), why);
}

void ConnectionTable::EndHandshake(const Entry& entry) {
  --handshakes;
  auto from = addresses.find(entry.address);
  // Erasing at zero keeps every address in the map with a handshake under way, which Admit and
  // CutOne rely on.
  if (from != addresses.end() && --from->second.handshakes <= 0) addresses.erase(from);
}

ConnectionTable::Entry* ConnectionTable::Waiting(const std::pair<uint64_t, int>& arrival) {
  auto it = entries.find(arrival.second);
  if (it == entries.end() || it->second.serial != arrival.first ||
      it->second.stage != Stage::Handshake)
    return nullptr;
  return &it->second;
}

void ConnectionTable::DropEnded(Arrivals& order) {
  while (!order.empty() && Waiting(order.front()) == nullptr) order.pop_front();
}
