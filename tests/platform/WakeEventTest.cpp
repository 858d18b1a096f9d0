/*
 * Checks that a WakeEvent's descriptor turns readable on Signal, stays so until Clear, and wakes a
 * poll blocked in another thread.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "platform/WakeEvent.h"

namespace {

bool Readable(const WakeEvent& wake, int timeoutMs) {
  pollfd p{wake.Fd(), POLLIN, 0};
  // poll returns 1 when the one descriptor is ready and 0 on time-out.
  return ::poll(&p, 1, timeoutMs) == 1;
}

TEST(WakeEvent, ASignalWakesTheWaiterAndStaysUntilCleared) {
  WakeEvent wake;
  EXPECT_FALSE(Readable(wake, 0));
  // Sent before anyone waits: not lost, and twice is still one wake-up to clear.
  wake.Signal();
  wake.Signal();
  EXPECT_TRUE(Readable(wake, 0));
  // Polling does not consume the signal; only Clear does.
  EXPECT_TRUE(Readable(wake, 0));
  wake.Clear();
  EXPECT_FALSE(Readable(wake, 0));

  const auto start = std::chrono::steady_clock::now();
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.Signal();
  });
  EXPECT_TRUE(Readable(wake, 10000));
  signaller.join();
  // Well under the 10 s poll limit, so the wake came from Signal and not from the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
