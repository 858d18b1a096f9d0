#include "client/PlaylistUpdater.h"

#include <iterator>

CPlaylistUpdater::CPlaylistUpdater(Apply apply, std::chrono::milliseconds period)
    : apply(std::move(apply)), period(period), thread([this] { Run(); }) {}

CPlaylistUpdater::~CPlaylistUpdater() {
  {
    std::lock_guard<std::mutex> lock(threadMutex);
    stopping = true;
  }
  wake.notify_all();
  thread.join();
}

void CPlaylistUpdater::Push(CPlaylistEntry entry) {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  entries.push_back(std::move(entry));
}

void CPlaylistUpdater::AddHeadRemovals(int32_t n) {
  // A negative count from the peer must not cancel removals that are really pending.
  if (n <= 0) return;
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  pendingHeadRemovals += n;
}

void CPlaylistUpdater::Drain() {
  PlaylistBatch batch;
  {
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    if (pendingHeadRemovals == 0 && entries.empty()) return;
    batch.headRemovals = pendingHeadRemovals;
    pendingHeadRemovals = 0;
    batch.entries.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    entries.clear();
    batch.generation = generation;
  }
  // Handed on with queueMutex released: the receiver takes frameMutex, never both at once.
  apply(std::move(batch));
}

void CPlaylistUpdater::Discard() {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  entries.clear();
  pendingHeadRemovals = 0;
  ++generation;
}

bool CPlaylistUpdater::IsCurrent(const PlaylistBatch& batch) {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  return batch.generation == generation;
}

void CPlaylistUpdater::Run() {
  // Nothing is pending at the start: the first drain waits its period like every other, so a
  // late start cannot split what arrived meanwhile.
  std::unique_lock<std::mutex> lock(threadMutex);
  while (!wake.wait_for(lock, period, [this] { return stopping; })) {
    lock.unlock();
    Drain();
    lock.lock();
  }
}
