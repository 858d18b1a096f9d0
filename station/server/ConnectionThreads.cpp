/*
 * Joins connection threads in two ways. Each thread records its own id in finished once its body
 * returns, and JoinFinished joins only those threads. JoinAll takes every running thread and joins
 * them all.
 */
#include "station/server/ConnectionThreads.h"

void ConnectionThreads::Finished() {
  std::lock_guard<std::mutex> lock(mutex);
  finished.push_back(std::this_thread::get_id());
}

void ConnectionThreads::JoinFinished() {
  std::vector<std::thread> ending;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::thread::id id : finished) {
      auto it = running.find(id);
      if (it == running.end()) continue;  // joined by JoinAll already
      ending.push_back(std::move(it->second));
      running.erase(it);
    }
    finished.clear();
  }
  // Each has only its last steps left.
  for (std::thread& thread : ending) thread.join();
}

void ConnectionThreads::JoinAll() {
  std::map<std::thread::id, std::thread> all;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Emptying running under the lock leaves a later JoinFinished nothing to find, so no thread is
    // joined twice.
    all.swap(running);
    finished.clear();
  }
  for (auto& entry : all) entry.second.join();
}
