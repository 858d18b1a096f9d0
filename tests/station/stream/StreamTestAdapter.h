/*
 * RecordingAdapter counts finished songs and keeps the error and info texts that a player reports,
 * all under one mutex. Each report wakes a condition variable, so the Wait methods, called from a
 * test's thread, block until the player's thread has reported enough or the timeout passes. The
 * queries hand back copies or counts taken under the lock. Errors are matched by prefix and infos
 * by their whole text.
 */
#pragma once
// Records what a stream player reports, for tests on any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/Player.h"

class RecordingAdapter : public PlayerNotificationAdapter {
public:
  void OnSongFinished() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
    changed.notify_all();
  }
  void OnError(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    errors.push_back(text);
    changed.notify_all();
  }
  void OnInfo(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    infos.push_back(text);
    changed.notify_all();
  }

  int Finished() const {
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
  }
  std::vector<std::string> Errors() const {
    std::lock_guard<std::mutex> lock(mutex);
    return errors;
  }
  // rfind with position 0 only looks at the start of each text, so "shout_open() failed!" matches
  // a longer message that begins with it.
  bool HasError(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& e : errors)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
  bool HasInfo(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& i : infos)
      if (i == text) return true;
    return false;
  }
  // With a predicate, wait_for checks the condition before the first wait and again after each
  // wakeup, including spurious ones. It returns false only when the timeout ends with fewer than
  // count songs finished.
  bool WaitFinished(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return finished >= count; });
  }
  bool WaitError(const std::string& prefix, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] {
      for (const std::string& e : errors)
        if (e.rfind(prefix, 0) == 0) return true;
      return false;
    });
  }
  bool WaitInfo(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitInfoCount(text, 1, timeout);
  }
  // How often text was reported, and waiting until it was at least count times.
  int InfoCount(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex);
    return CountLocked(text);
  }
  bool WaitInfoCount(const std::string& text, int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return CountLocked(text) >= count; });
  }

private:
  // Must be called with mutex held; both of its callers take it first.
  int CountLocked(const std::string& text) const {
    int count = 0;
    // The comparison adds 1 for each equal text, so a text reported twice counts 2.
    for (const std::string& i : infos) count += i == text;
    return count;
  }

  // Mutable, so that the const queries and waits can lock the mutex and wait on the condition
  // variable.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  int finished = 0;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
};
