#pragma once
// Cuts sockets short when their deadline passes: a shutdown ends every wait of the wire
// primitives on them at once (they see the connection closed), so a whole exchange is bounded
// however slowly the peer trickles its bytes. One thread watches every armed socket.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

class SocketDeadlines {
public:
  using Clock = std::chrono::steady_clock;

  // One armed socket; going out of scope disarms it, which must happen before it closes.
  class Watch {
  public:
    Watch() = default;
    Watch(Watch&& other) noexcept : owner(std::exchange(other.owner, nullptr)), id(other.id) {}
    Watch& operator=(Watch&& other) noexcept;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { Disarm(); }

    // Stops watching; false when the socket was cut already.
    bool Disarm();

  private:
    friend class SocketDeadlines;
    Watch(SocketDeadlines* owner, uint64_t id) : owner(owner), id(id) {}
    SocketDeadlines* owner = nullptr;
    uint64_t id = 0;
  };

  // limit: the most sockets watched at once; arming one more cuts the one due first.
  explicit SocketDeadlines(size_t limit = std::numeric_limits<size_t>::max());
  // Every Watch must be gone before.
  ~SocketDeadlines();
  SocketDeadlines(const SocketDeadlines&) = delete;
  SocketDeadlines& operator=(const SocketDeadlines&) = delete;

  // fd is shut down at deadline unless its Watch is disarmed first.
  Watch Arm(int fd, Clock::time_point deadline);
  // Cuts every socket watched now and every one armed from now on.
  void CutAll();

private:
  struct Entry {
    int fd;
    Clock::time_point deadline;
    bool cut = false;
  };
  bool Disarm(uint64_t id);
  void Cut(Entry& entry);
  void Run();

  const size_t limit;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint64_t, Entry> entries;  // by arming order
  uint64_t nextId = 1;
  size_t watched = 0;  // entries not cut
  bool cuttingAll = false;
  bool stopping = false;
  std::thread thread;
};
