/*
 * Throttles refusal log lines per address and overall. Refused writes a full line or adds to a
 * count under the mutex, and signals the wake event only when a count starts waiting. The listener
 * then calls Flush, whose returned delay becomes its poll timeout, and the destructor writes
 * whatever is still counted.
 */
#include "station/server/RefusalLog.h"

#include "platform/WakeEvent.h"
#include "station/Log.h"

RefusalLog::RefusalLog(std::chrono::milliseconds interval, int fullLines, WakeEvent& wake)
    : interval(interval), fullLines(fullLines), wake(wake) {}

RefusalLog::~RefusalLog() {
  std::lock_guard<std::mutex> lock(mutex);
  for (auto& [address, counted] : addresses) WriteCount(address, counted.count);
  WriteCount("other addresses", beyond);
}

bool RefusalLog::Count::Add(const std::string& kind) {
  ++kinds[kind];
  // Only the change from 0 to 1 pending reports true, so a burst of refusals signals the listener
  // once.
  return ++pending == 1;
}

void RefusalLog::WriteCount(const std::string& from, Count& counted) {
  if (counted.pending == 0) return;
  std::string kinds;
  for (const auto& [kind, count] : counted.kinds)
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
  LogMessage("Error: %d more connection%s from %s refused before proving a password (%s)",
             counted.pending, counted.pending == 1 ? "" : "s", from.c_str(), kinds.c_str());
  counted.pending = 0;
  counted.kinds.clear();
}

void RefusalLog::EndAllowanceIfOver(Clock::time_point now) {
  if (!allowanceSince) allowanceSince = now;
  if (now - *allowanceSince < interval) return;
  WriteCount("other addresses", beyond);
  allowanceSince = now;
  fullLinesWritten = 0;
}

void RefusalLog::Refused(const std::string& address, const std::string& line,
                         const std::string& kind, Clock::time_point now) {
  bool firstCount = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    EndAllowanceIfOver(now);
    auto it = addresses.find(address);
    // New, or quiet for a whole interval: in full, while the allowance lasts.
    if (it == addresses.end() ||
        (it->second.count.pending == 0 && now - it->second.lastLine >= interval)) {
      if (fullLinesWritten < fullLines) {
        ++fullLinesWritten;
        addresses[address].lastLine = now;
        LogMessage("%s", line.c_str());
        return;
      }
      // Past the allowance a new address gets no entry of its own, so a flood of distinct
      // addresses grows only the shared count.
      firstCount = beyond.Add(kind);
    } else {
      Address& counted = it->second;
      firstCount = counted.count.Add(kind);
      // An address refused steadily still gets one line per interval here, even when Flush does
      // not run in between.
      if (now - counted.lastLine >= interval) {
        WriteCount(address, counted.count);
        counted.lastLine = now;
        firstCount = false;
      }
    }
  }
  if (firstCount) wake.Signal();
}

int RefusalLog::Flush(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex);
  Clock::duration next = Clock::duration::max();
  for (auto it = addresses.begin(); it != addresses.end();) {
    Address& counted = it->second;
    if (now - counted.lastLine >= interval) {
      if (counted.count.pending == 0) {
        it = addresses.erase(it);  // quiet for a whole interval: its next refusal is a first
        continue;
      }
      WriteCount(it->first, counted.count);
      counted.lastLine = now;
    }
    if (counted.count.pending > 0) next = std::min(next, counted.lastLine + interval - now);
    ++it;
  }
  if (beyond.pending > 0) {
    EndAllowanceIfOver(now);
    // The shared count's deadline is the end of the allowance window, not of any address's line.
    if (beyond.pending > 0) next = std::min(next, *allowanceSince + interval - now);
  }
  if (next == Clock::duration::max()) return -1;
  // Rounded up so the listener never wakes just before a count is due: 0.4 ms left becomes 1 ms,
  // not 0.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next).count());
}
