// The kept pause encodings, shared by streaming threads; these tests also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "station/stream/EncodedPauseStreams.h"

namespace {

using namespace std::chrono_literals;
using Encoding = EncodedPauseStreams::Encoding;

Encoding Ready(size_t size) {
  return Encoding{PauseEncoding::Ready, std::make_shared<const std::string>(size, 'x'), ""};
}

// Holds an encoder until it is opened.
class Gate {
public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
};

TEST(EncodedPauseStreams, ThreadsThatAskAtOnceShareOneEncoding) {
  EncodedPauseStreams kept;
  std::atomic<int> encodings{0};
  Gate gate;
  auto encode = [&](size_t) {
    ++encodings;
    gate.Wait();
    return Ready(1000);
  };
  std::vector<Encoding> results(8);
  std::vector<std::thread> threads;
  for (Encoding& result : results)
    threads.emplace_back([&] { result = kept.Get("mp3 192", encode, nullptr); });
  gate.WaitEntered();
  gate.Open();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(encodings, 1);
  for (const Encoding& result : results) {
    EXPECT_EQ(result.status, PauseEncoding::Ready);
    EXPECT_EQ(result.bytes, results[0].bytes);
  }
  EXPECT_EQ(kept.KeptBytes(), 1000u);
}

TEST(EncodedPauseStreams, AFailureIsGivenToEveryoneUntilItMayBeTriedAgain) {
  struct Case {
    const char* what;
    PauseEncoding status;
    std::chrono::milliseconds retryAfter;
    int encodings;  // after two requests
  } cases[] = {{"failed, not yet", PauseEncoding::Failed, 1h, 1},
               {"no slot, not yet", PauseEncoding::NoFreeSlot, 1h, 1},
               {"failed, due", PauseEncoding::Failed, 0ms, 2},
               {"no slot, due", PauseEncoding::NoFreeSlot, 0ms, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EncodedPauseStreams kept(c.retryAfter);
    int encodings = 0;
    auto failing = [&](size_t) {
      ++encodings;
      return Encoding{c.status, nullptr, "Cannot start madplay"};
    };
    for (int i = 0; i < 2; ++i) {
      const Encoding result = kept.Get("key", failing, nullptr);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.error, "Cannot start madplay");
    }
    EXPECT_EQ(encodings, c.encodings);
    EXPECT_EQ(kept.KeptBytes(), 0u);
  }
}

TEST(EncodedPauseStreams, AnInterruptedEncodingPassesToTheNextCallerAndAStoppedWaiterLeaves) {
  EncodedPauseStreams kept;
  std::atomic<int> encodings{0};
  Gate gate;
  Encoding first;
  std::thread encoder([&] {
    first = kept.Get(
        "key",
        [&](size_t) {
          ++encodings;
          gate.Wait();
          return Encoding{PauseEncoding::Interrupted, nullptr, ""};
        },
        nullptr);
  });
  gate.WaitEntered();
  // While it encodes, a caller whose player is interrupted does not wait for it.
  const Encoding stopped = kept.Get("key", [&](size_t) { ++encodings; return Ready(10); },
                                    [] { return true; });
  EXPECT_EQ(stopped.status, PauseEncoding::Interrupted);
  // One that waits takes over once the encoding is given up.
  Encoding second;
  std::thread waiter([&] {
    second = kept.Get("key", [&](size_t) { ++encodings; return Ready(10); }, [] { return false; });
  });
  gate.Open();
  encoder.join();
  waiter.join();
  EXPECT_EQ(first.status, PauseEncoding::Interrupted);
  EXPECT_EQ(second.status, PauseEncoding::Ready);
  EXPECT_EQ(encodings, 2);
}

TEST(EncodedPauseStreams, KeepsWithinItsBoundDroppingTheLeastRecentlyUsed) {
  EncodedPauseStreams kept(1s, 400, 4);  // four encodings of at most 100 bytes
  int encodings = 0;
  auto bytes = [&](size_t size) {
    return [&, size](size_t limit) {
      ++encodings;
      EXPECT_EQ(limit, 100u);
      return Ready(size);
    };
  };
  // Too large: not kept, and not encoded again while it is in use.
  EXPECT_EQ(kept.Get("large", bytes(101), nullptr).status, PauseEncoding::TooLarge);
  EXPECT_EQ(kept.Get("large", bytes(101), nullptr).status, PauseEncoding::TooLarge);
  EXPECT_EQ(encodings, 1);
  for (const char* key : {"k1", "k2", "k3"}) kept.Get(key, bytes(100), nullptr);
  EXPECT_EQ(kept.KeptBytes(), 300u);
  kept.Get("large", bytes(101), nullptr);
  kept.Get("k1", bytes(100), nullptr);  // used again: k2 is the oldest now
  kept.Get("k4", bytes(100), nullptr);
  EXPECT_EQ(kept.KeptBytes(), 300u);
  EXPECT_EQ(encodings, 5);
  for (const char* key : {"k1", "k3", "k4", "large"}) kept.Get(key, bytes(100), nullptr);
  EXPECT_EQ(encodings, 5);
  kept.Get("k2", bytes(100), nullptr);
  EXPECT_EQ(encodings, 6);
}

// Every service asks for its own encoding on each pass of the pause file, one after the other:
// as many as the server may run are each made once, never pushed out by the next one asked.
TEST(EncodedPauseStreams, AsManyEncodingsAsServicesAreEachMadeOnce) {
  for (size_t services : {size_t{1}, size_t{64}, size_t{65}, size_t{100}}) {
    SCOPED_TRACE(services);
    EncodedPauseStreams kept(1s, 16 * 1024 * 1024, services);
    int encodings = 0;
    // The largest pause encoding of the stream options (Ogg quality 10 at 48 kHz) fits its share.
    auto encode = [&](size_t limit) {
      ++encodings;
      EXPECT_GE(limit, 110u * 1024);
      return Ready(110 * 1024);
    };
    for (int pass = 0; pass < 3; ++pass)
      for (size_t service = 0; service < services; ++service)
        EXPECT_EQ(kept.Get("options " + std::to_string(service), encode, nullptr).status,
                  PauseEncoding::Ready);
    EXPECT_EQ(encodings, static_cast<int>(services));
  }
}

}  // namespace
