#pragma once
// Wakes a thread that waits in poll on its sockets: the waiter polls Fd() beside them, another
// thread calls Signal(). Stays readable until Clear(), so a signal sent before the wait is not
// lost. Safe from any thread.
#include "platform/UniqueFd.h"

class WakeEvent {
public:
  // Throws std::system_error when the system has no descriptor left.
  WakeEvent();

  int Fd() const { return fd.Get(); }
  void Signal() noexcept;
  void Clear() noexcept;

private:
  UniqueFd fd;
};
