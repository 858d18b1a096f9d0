/*
 * Shares one encoding per key among threads under a single mutex. Get claims a missing key with an
 * Encoding entry and runs the encoder outside the lock. It then settles the entry as Kept,
 * TooLarge or Failed, or removes it when the encoding was interrupted or threw, and wakes waiters
 * through settled. Trim then evicts settled entries in least recently used order.
 */
#include "station/stream/EncodedPauseStreams.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds STOP_CHECK{100};

}  // namespace

EncodedPauseStreams::EncodedPauseStreams(std::chrono::milliseconds retryAfter, size_t maxBytes,
                                         size_t maxEncodings)
    : retryAfter(retryAfter), maxBytes(maxBytes), maxEntries(std::max<size_t>(maxEncodings, 1)) {}

EncodedPauseStreams::Encoding EncodedPauseStreams::Get(const std::string& key,
                                                       const Encoder& encode,
                                                       const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    auto it = entries.find(key);
    if (it == entries.end()) break;
    Entry& entry = it->second;
    if (entry.state == State::Kept || entry.state == State::TooLarge) {
      entry.lastUse = ++uses;
      return entry.outcome;
    }
    if (entry.state == State::Failed) {
      // A failure returned before retryAt keeps its old lastUse.
      if (std::chrono::steady_clock::now() < entry.retryAt) return entry.outcome;
      entries.erase(it);
      break;
    }
    // Another thread encodes it. Its stop is asked without the lock: it takes the caller's own.
    lock.unlock();
    const bool stopped = stop && stop();
    lock.lock();
    if (stopped) return Encoding{PauseEncoding::Interrupted, nullptr, std::string()};
    // The timed wait makes sure stop is asked again at least every 100 ms even when no encoding
    // ends. On every wake the loop looks the key up anew.
    settled.wait_for(lock, STOP_CHECK);
  }

  // A default entry is in state Encoding. It claims the key for this caller and keeps Trim from
  // dropping it while the lock is released.
  entries[key] = Entry();
  // With the defaults, 16777216 / 100 gives 167772 bytes per encoding.
  const size_t limit = maxBytes / maxEntries;
  Encoding outcome;
  lock.unlock();
  try {
    outcome = encode(limit);
  } catch (...) {
    // The claim is removed and waiters are woken, so one of them takes over the encoding before
    // the exception passes on.
    lock.lock();
    entries.erase(key);
    settled.notify_all();
    throw;
  }
  lock.lock();
  // A Ready outcome that has no bytes or exceeds the limit is stored as TooLarge, so each kept
  // entry holds at most limit bytes.
  if (outcome.status == PauseEncoding::Ready && (!outcome.bytes || outcome.bytes->size() > limit))
    outcome = Encoding{PauseEncoding::TooLarge, nullptr, std::string()};
  // The entry is still present: apart from this caller, nothing erases an entry in state Encoding.
  Entry& entry = entries[key];
  entry.outcome = outcome;
  entry.lastUse = ++uses;
  switch (outcome.status) {
    case PauseEncoding::Ready:
      entry.state = State::Kept;
      keptBytes += outcome.bytes->size();
      break;
    case PauseEncoding::TooLarge:
      entry.state = State::TooLarge;
      break;
    case PauseEncoding::Interrupted:
      // Not settled: a caller still waiting encodes it.
      entries.erase(key);
      break;
    case PauseEncoding::Failed:
    case PauseEncoding::NoFreeSlot:
      entry.state = State::Failed;
      entry.retryAt = std::chrono::steady_clock::now() + retryAfter;
      break;
  }
  Trim();
  settled.notify_all();
  return outcome;
}

size_t EncodedPauseStreams::KeptBytes() const {
  std::lock_guard<std::mutex> lock(mutex);
  return keptBytes;
}

void EncodedPauseStreams::Trim() {
  // Picks the settled entry with the smallest lastUse, considering only Kept entries when keptOnly
  // is set, and subtracts its bytes before erasing it. It returns false when no entry qualifies,
  // which ends the loops below.
  auto dropOldest = [this](bool keptOnly) {
    auto oldest = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      const State state = it->second.state;
      if (state == State::Encoding || (keptOnly && state != State::Kept)) continue;
      if (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest == entries.end()) return false;
    if (oldest->second.state == State::Kept) keptBytes -= oldest->second.outcome.bytes->size();
    entries.erase(oldest);
    return true;
  };
  while (keptBytes > maxBytes && dropOldest(true)) {
  }
  // Failures and refusals keep no bytes, but their keys are bounded too.
  while (entries.size() > maxEntries && dropOldest(false)) {
  }
}
