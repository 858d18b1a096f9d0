#pragma once
// The queue of playlist changes the server pushed. The listener adds to it; every period the
// updater thread takes out what is pending as one batch and hands it on (to the GUI thread), so
// that a burst of pushes redraws the playlist once. A synchronisation that takes the server's
// whole queue discards what is pending, and every batch handed on before it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/Messages.h"

// One entry auto fill appended: its name as the playlist shows it and its file id.
using CPlaylistEntry = FileEntry;

// What one drain hands on: delete headRemovals rows from the top first, then append entries.
struct PlaylistBatch {
  int32_t headRemovals = 0;
  std::vector<CPlaylistEntry> entries;
  uint64_t generation = 0;  // the discards before it was drained
};

class CPlaylistUpdater {
public:
  using Apply = std::function<void(PlaylistBatch)>;

  // apply is called on the updater thread and must hand the batch over, not wait for it. The
  // first drain follows one period after the start.
  explicit CPlaylistUpdater(Apply apply, std::chrono::milliseconds period = std::chrono::milliseconds(100));
  // Ends the thread; changes still queued are dropped.
  ~CPlaylistUpdater();
  CPlaylistUpdater(const CPlaylistUpdater&) = delete;
  CPlaylistUpdater& operator=(const CPlaylistUpdater&) = delete;

  void Push(CPlaylistEntry entry);
  void AddHeadRemovals(int32_t n);
  // Takes out everything pending as one batch and hands it on; nothing when nothing is pending.
  void Drain();
  // Drops what is pending; batches drained before are no longer current.
  void Discard();
  // False for a batch drained before the last Discard: it must not be applied.
  bool IsCurrent(const PlaylistBatch& batch);

private:
  void Run();

  Apply apply;
  const std::chrono::milliseconds period;
  std::recursive_mutex queueMutex;
  std::deque<CPlaylistEntry> entries;
  int32_t pendingHeadRemovals = 0;
  uint64_t generation = 0;

  std::mutex threadMutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
};
