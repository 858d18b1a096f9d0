#pragma once
// What the push listener or the playlist updater hands over, recorded as the window would receive
// it, for tests that wait for it on another thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "client/NotifyListener.h"
#include "client/PlaylistUpdater.h"
#include "protocol/Notifications.h"

namespace zubtest {

// Polls a condition that another thread makes true, within a generous bound.
inline bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

class Received {
public:
  void Batch(PlaylistBatch batch) {
    std::lock_guard<std::mutex> lock(mutex);
    merged.headRemovals += batch.headRemovals;
    merged.entries.insert(merged.entries.end(), batch.entries.begin(), batch.entries.end());
    batches.push_back(std::move(batch));
    changed.notify_all();
  }
  void Player(const Notification& n) {
    std::lock_guard<std::mutex> lock(mutex);
    player.push_back(n);
    changed.notify_all();
  }
  void CannotListen() {
    std::lock_guard<std::mutex> lock(mutex);
    ++listenFailures;
    changed.notify_all();
  }
  // The listener's hooks that record here, but for its settings.
  void Hook(CNotifyListener::Hooks& hooks) {
    hooks.playlistBatch = [this](PlaylistBatch b) { Batch(std::move(b)); };
    hooks.playerChange = [this](const Notification& n) { Player(n); };
    hooks.cannotListen = [this] { CannotListen(); };
  }
  // Waits until pred holds (under the lock), within a generous bound.
  bool WaitUntil(const std::function<bool()>& pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), pred);
  }
  // Every batch so far, merged in order.
  PlaylistBatch All() {
    std::lock_guard<std::mutex> lock(mutex);
    return merged;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<PlaylistBatch> batches;
  PlaylistBatch merged;  // every batch so far, in order
  std::vector<Notification> player;
  int listenFailures = 0;
};

}  // namespace zubtest
