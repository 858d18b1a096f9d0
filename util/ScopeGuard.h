#pragma once
// Runs a cleanup when the scope ends, however it ends: for C handles that have no owner type of
// their own (shout_t, DIR, spawn attributes).
//   DIR* dir = opendir(path);
//   if (!dir) return;
//   const ScopeGuard closeDir([dir] { closedir(dir); });
#include <utility>

template <class F>
class ScopeGuard {
public:
  explicit ScopeGuard(F cleanup) : cleanup(std::move(cleanup)) {}
  ~ScopeGuard() {
    if (armed) cleanup();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  // The cleanup will not run (the handle was handed on).
  void Dismiss() noexcept { armed = false; }

private:
  F cleanup;
  bool armed = true;
};
