#pragma once
// The connection threads of one server. None is detached: the finished ones are joined as the
// listener goes round, the rest when the server stops.
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class ConnectionThreads {
public:
  ConnectionThreads() = default;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;
  ~ConnectionThreads() { JoinAll(); }

  // Runs body on a thread of its own; throws std::system_error when no thread can be started.
  template <class Body>
  void Start(Body body) {
    // Held while the thread starts, so that it cannot report itself finished before it is known.
    std::lock_guard<std::mutex> lock(mutex);
    std::thread thread([this, body = std::move(body)]() mutable {
      body();
      Finished();
    });
    running.emplace(thread.get_id(), std::move(thread));
  }
  void JoinFinished();
  // Waits for every thread; no thread may be started meanwhile.
  void JoinAll();

private:
  void Finished();

  std::mutex mutex;
  std::map<std::thread::id, std::thread> running;
  std::vector<std::thread::id> finished;
};
