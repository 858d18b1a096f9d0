#pragma once
// Starting or stopping a service and waiting until it has reached its state, as long as it keeps
// making progress: the wait ends when its check point has not grown for longer than its wait
// hint. The pauses between two looks are a tenth of the hint, from 1 s to 10 s.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ServiceControl.h"

// The service as the wait sees it; ServiceControl in the program, a script in tests.
class ServiceAccess {
public:
  virtual ~ServiceAccess() = default;
  virtual bool RequestStart() = 0;
  virtual bool RequestStop() = 0;
  // nullopt when the state cannot be had.
  virtual std::optional<ServiceStatus> QueryStatus() = 0;
};

// What the wait does between two looks.
struct WaitHooks {
  std::function<void()> dispatchEvents;      // keeps the windows painted; may be empty
  std::function<void(uint32_t ms)> sleep;    // blocks the thread
  std::function<uint32_t()> tickCount;       // milliseconds, may wrap
};
// Real sleeps and the monotonic clock; dispatchEvents as given.
WaitHooks RealWaitHooks(std::function<void()> dispatchEvents = nullptr);

// True when the service is running (stopped) at the end.
bool StartServiceAndWait(ServiceAccess& service, const WaitHooks& hooks);
bool StopServiceAndWait(ServiceAccess& service, const WaitHooks& hooks);

// The named system service ("Icecast", "zubStation") through ServiceControl.
std::unique_ptr<ServiceAccess> OpenSystemService(const std::string& name);
bool StartServiceAndWait(const std::string& name, std::function<void()> dispatchEvents = nullptr);
bool StopServiceAndWait(const std::string& name, std::function<void()> dispatchEvents = nullptr);

// The pause before the next look for a wait hint.
uint32_t PollInterval(uint32_t waitHint);
