#include "station/server/ConnectionTable.h"

#include <sys/socket.h>
#include <unistd.h>

ConnectionTable::ConnectionTable(const ConnectionLimits& limits, WakeEvent& wake)
    : limits(limits), wake(wake) {}

bool ConnectionTable::Admit(int fd, uint32_t address, bool* firstRefusal) {
  std::lock_guard<std::mutex> lock(mutex);
  *firstRefusal = false;
  if (stopping) return false;
  auto from = handshakesFrom.find(address);
  if (from != handshakesFrom.end() && from->second >= limits.handshakesPerAddress) {
    *firstRefusal = refusing.insert(address).second;
    return false;
  }
  if (handshakes >= limits.handshakes) {
    DropEnded();
    if (!arrivals.empty()) {
      const int oldest = arrivals.front().second;
      Cut(oldest, entries.at(oldest), Stage::Crowded);
    }
  }
  const uint64_t serial = nextSerial++;
  entries[fd] = Entry{address, Clock::now(), serial, Stage::Handshake};
  arrivals.emplace_back(serial, fd);
  ++handshakes;
  ++handshakesFrom[address];
  return true;
}

int ConnectionTable::CutOverdue() {
  std::lock_guard<std::mutex> lock(mutex);
  const Clock::time_point now = Clock::now();
  for (;;) {
    DropEnded();
    if (arrivals.empty()) return -1;
    const int fd = arrivals.front().second;
    Entry& oldest = entries.at(fd);
    const Clock::time_point deadline = oldest.since + limits.handshakeTimeout;
    if (deadline > now) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      return static_cast<int>(left.count()) + 1;
    }
    Cut(fd, oldest, Stage::TooSlow);
  }
}

bool ConnectionTable::Accepting() {
  std::lock_guard<std::mutex> lock(mutex);
  listenerWaits = commands >= limits.commands;
  return !listenerWaits;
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
        if (commands-- == limits.commands && listenerWaits) wake.Signal();
        break;
      case Stage::TooSlow:
        result = CutShort::TooSlow;
        break;
      case Stage::Crowded:
        result = CutShort::Crowded;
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
  changed.wait(lock, [this] { return entries.empty(); });
}

void ConnectionTable::Cut(int fd, Entry& entry, Stage why) {
  // The connection's own thread sees its socket fail and ends; the descriptor stays its own.
  ::shutdown(fd, SHUT_RDWR);
  EndHandshake(entry);
  entry.stage = why;
}

void ConnectionTable::EndHandshake(const Entry& entry) {
  --handshakes;
  auto from = handshakesFrom.find(entry.address);
  if (from != handshakesFrom.end() && --from->second <= 0) {
    handshakesFrom.erase(from);
    refusing.erase(entry.address);
  }
}

void ConnectionTable::DropEnded() {
  while (!arrivals.empty()) {
    auto it = entries.find(arrivals.front().second);
    if (it != entries.end() && it->second.serial == arrivals.front().first &&
        it->second.stage == Stage::Handshake)
      return;
    arrivals.pop_front();
  }
}
