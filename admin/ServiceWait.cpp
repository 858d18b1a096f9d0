/*
 * Requests a service start or stop, then polls until the service leaves the pending state.
 * SystemService adapts ServiceControl to ServiceAccess and turns SERVICE_STATE_UNKNOWN into
 * nullopt. RequestAndWait serves both directions and takes its clock, sleep and event pump from
 * WaitHooks, so a test can drive it with scripted time. The by-name overloads pair a SystemService
 * with RealWaitHooks.
 */
#include "admin/ServiceWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class SystemService : public ServiceAccess {
public:
  explicit SystemService(const std::string& name) : control(name) {}
  bool RequestStart() override { return control.RequestStart(); }
  bool RequestStop() override { return control.RequestStop(); }
  std::optional<ServiceStatus> QueryStatus() override {
    const ServiceStatus status = control.QueryStatus();
    if (status.state == SERVICE_STATE_UNKNOWN) return std::nullopt;
    return status;
  }

private:
  ServiceControl control;
};

bool RequestAndWait(ServiceAccess& service, const WaitHooks& hooks, bool start) {
  // A refused request returns false without any status query.
  if (!(start ? service.RequestStart() : service.RequestStop())) return false;
  std::optional<ServiceStatus> status = service.QueryStatus();
  if (!status) return false;
  const EServiceState pending = start ? SERVICE_STATE_START_PENDING : SERVICE_STATE_STOP_PENDING;
  const EServiceState wanted = start ? SERVICE_STATE_RUNNING : SERVICE_STATE_STOPPED;
  EServiceState last = status->state;
  uint32_t since = hooks.tickCount();
  uint32_t checkPoint = status->checkPoint;
  // The loop runs only while the service is pending. A first status already at the wanted state
  // returns true at once, and any other state returns false.
  while (last == pending) {
    if (hooks.dispatchEvents) hooks.dispatchEvents();
    hooks.sleep(PollInterval(status->waitHint));
    status = service.QueryStatus();
    if (!status) break;
    last = status->state;
    if (status->checkPoint > checkPoint) {
      since = hooks.tickCount();
      checkPoint = status->checkPoint;
    } else if (static_cast<uint32_t>(hooks.tickCount() - since) > status->waitHint) {
      break;  // no progress within the time the service asked for
    }
  }
  return last == wanted;
}

}  // namespace

// Hint 30000 gives 3000 ms, hint 5000 gives 1000 ms (raised from 500), and hint 200000 gives 10000
// ms (capped from 20000).
uint32_t PollInterval(uint32_t waitHint) { return std::clamp<uint32_t>(waitHint / 10, 1000, 10000); }

WaitHooks RealWaitHooks(std::function<void()> dispatchEvents) {
  WaitHooks hooks;
  hooks.dispatchEvents = std::move(dispatchEvents);
  hooks.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  hooks.tickCount = [] {
    using namespace std::chrono;
    // Truncated to 32 bits, so the count wraps; the unsigned difference above absorbs this.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  return hooks;
}

bool StartServiceAndWait(ServiceAccess& service, const WaitHooks& hooks) { return RequestAndWait(service, hooks, true); }

bool StopServiceAndWait(ServiceAccess& service, const WaitHooks& hooks) { return RequestAndWait(service, hooks, false); }

std::unique_ptr<ServiceAccess> OpenSystemService(const std::string& name) { return std::make_unique<SystemService>(name); }

bool StartServiceAndWait(const std::string& name, std::function<void()> dispatchEvents) {
  // The temporary unique_ptr lives to the end of the full expression, so the service outlives the
  // wait.
  return StartServiceAndWait(*OpenSystemService(name), RealWaitHooks(std::move(dispatchEvents)));
}

bool StopServiceAndWait(const std::string& name, std::function<void()> dispatchEvents) {
  return StopServiceAndWait(*OpenSystemService(name), RealWaitHooks(std::move(dispatchEvents)));
}
