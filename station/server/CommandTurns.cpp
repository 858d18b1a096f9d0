/*
 * Runs commands one at a time: Take claims busy, or waits on ended within limits.wait while fewer
 * than limits.waiting wait, and a Turn's destructor calls End, which clears busy and wakes one
 * waiter. Commands given up gather in givenUp, and report is always called after the lock is
 * released.
 */
#include "station/server/CommandTurns.h"

CommandTurns::Turn CommandTurns::Take() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!busy) {
    busy = true;
    return Turn(this);
  }
  if (waiting < limits.waiting) {
    ++waiting;
    const bool got = ended.wait_for(lock, limits.wait, [this] { return !busy; });
    --waiting;
    if (got) {
      busy = true;
      return Turn(this);
    }
  }
  ++givenUp;
  const int due = TakeDue(Clock::now());
  lock.unlock();
  if (due > 0) report(due);
  return Turn();
}

int CommandTurns::TakeDue(Clock::time_point now) {
  // reported starts false, so the first count goes out at once.
  if (givenUp == 0 || (reported && now - lastReport < limits.reportInterval)) return 0;
  const int due = givenUp;
  givenUp = 0;
  lastReport = now;
  reported = true;
  return due;
}

int CommandTurns::Report(Clock::time_point now) {
  std::unique_lock<std::mutex> lock(mutex);
  const int due = TakeDue(now);
  int dueIn = -1;
  if (givenUp > 0) {
    const Clock::duration left = lastReport + limits.reportInterval - now;
    // Rounded up so that a caller waiting this long finds the count due: 2.3 ms left gives 3.
    dueIn = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }
  lock.unlock();
  if (due > 0) report(due);
  return dueIn;
}

void CommandTurns::ReportAll() {
  std::unique_lock<std::mutex> lock(mutex);
  const int counted = givenUp;
  givenUp = 0;
  lock.unlock();
  if (counted > 0) report(counted);
}

void CommandTurns::End() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    busy = false;
  }
  ended.notify_one();
}
