#include "station/server/CommandTurns.h"

CommandTurns::Turn CommandTurns::Take(int* report) {
  *report = 0;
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
  const Clock::time_point now = Clock::now();
  if (!reported || now - lastReport >= limits.reportInterval) {
    *report = givenUp;
    givenUp = 0;
    lastReport = now;
    reported = true;
  }
  return Turn();
}

void CommandTurns::End() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    busy = false;
  }
  ended.notify_one();
}
