/*
 * Keeps every armed socket in one map under one mutex. Arm adds an entry and wakes the watcher
 * thread, which sleeps until the earliest uncut deadline and shuts down each socket whose deadline
 * has passed. Each Watch owns one entry and erases it on Disarm or destruction. A cut entry stays
 * in the map until then, but no longer counts in watched. After CutAll, every socket armed is cut
 * at once.
 */
#include "client/SocketDeadlines.h"

#include <sys/socket.h>

SocketDeadlines::Watch& SocketDeadlines::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    // The entry held so far is released before the other's is taken over.
    Disarm();
    owner = std::exchange(other.owner, nullptr);
    id = other.id;
  }
  return *this;
}

bool SocketDeadlines::Watch::Disarm() {
  if (!owner) return true;
  // owner is cleared first, so a later Disarm or the destructor returns true without touching the
  // owner.
  return std::exchange(owner, nullptr)->Disarm(id);
}

SocketDeadlines::SocketDeadlines(size_t limit) : limit(limit), thread([this] { Run(); }) {}

SocketDeadlines::~SocketDeadlines() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  thread.join();
}

SocketDeadlines::Watch SocketDeadlines::Arm(int fd, Clock::time_point deadline) {
  std::lock_guard<std::mutex> lock(mutex);
  // Example: with limit 2 and uncut deadlines in 5 s and 9 s, arming a third cuts the 5 s one.
  if (watched >= limit) {
    Entry* first = nullptr;
    for (auto& [id, entry] : entries)
      if (!entry.cut && (!first || entry.deadline < first->deadline)) first = &entry;
    if (first) Cut(*first);
  }
  const uint64_t id = nextId++;
  Entry& entry = entries.emplace(id, Entry{fd, deadline}).first->second;
  ++watched;
  // The Watch is still returned, so its Disarm reports false.
  if (cuttingAll) Cut(entry);
  // Wakes Run so it recomputes its wait; the new deadline may be the earliest.
  changed.notify_all();
  return Watch(this, id);
}

void SocketDeadlines::CutAll() {
  std::lock_guard<std::mutex> lock(mutex);
  cuttingAll = true;
  for (auto& [id, entry] : entries)
    if (!entry.cut) Cut(entry);
}

bool SocketDeadlines::Disarm(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = entries.find(id);
  if (found == entries.end()) return false;
  const bool cut = found->second.cut;
  // A cut entry was already subtracted in Cut.
  if (!cut) --watched;
  entries.erase(found);
  return !cut;
}

void SocketDeadlines::Cut(Entry& entry) {
  // Under the lock: a socket is disarmed, and only then closed, under it too.
  ::shutdown(entry.fd, SHUT_RDWR);
  entry.cut = true;
  --watched;
}

void SocketDeadlines::Run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    bool any = false;
    Clock::time_point next;
    for (const auto& [id, entry] : entries)
      if (!entry.cut && (!any || entry.deadline < next)) {
        next = entry.deadline;
        any = true;
      }
    if (any)
      changed.wait_until(lock, next);
    else
      changed.wait(lock);
    // A wake by Arm, CutAll or the destructor, or a spurious one, cuts only sockets already due.
    const Clock::time_point now = Clock::now();
    for (auto& [id, entry] : entries)
      if (!entry.cut && entry.deadline <= now) Cut(entry);
  }
}
