#pragma once
// Installs, removes, starts, stops and queries one system service. Where systemd runs, units in
// <root>/etc/systemd/system and systemctl; otherwise init scripts in <root>/etc/init.d. The
// root is SystemRoot() (ZUB_SYSTEM_ROOT in tests; "/" otherwise), and every path written into a
// unit or script lies below it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

enum EServiceState {
  SERVICE_STATE_UNKNOWN = 0,  // not installed, or the state could not be had
  SERVICE_STATE_STOPPED = 1,
  SERVICE_STATE_START_PENDING = 2,
  SERVICE_STATE_STOP_PENDING = 3,
  SERVICE_STATE_RUNNING = 4,
};

// A state with the progress of a pending start or stop.
struct ServiceStatus {
  EServiceState state = SERVICE_STATE_UNKNOWN;
  uint32_t checkPoint = 0;  // grows each time a pending start or stop reaches its next step
  uint32_t waitHint = 0;    // milliseconds within which the next step is due
};

struct ServiceDefinition {
  std::string description;
  std::vector<std::string> command;  // the program (absolute path) and its arguments; runs in the foreground
  std::string workingDirectory;      // absolute, below the root; created when missing
  bool notifiesReady = false;        // tells systemd "READY=1" itself
};

class ServiceControl {
public:
  // name: the system's name ("zubStation") or the one the programs use ("Icecast" is icecast2).
  explicit ServiceControl(const std::string& name);

  const std::string& Name() const { return name; }
  bool UsesSystemd() const { return systemd; }
  // The file that defines the service (unit file or init script).
  std::string DefinitionPath() const;

  bool IsInstalled() const;
  // Writes the unit (or init script) and enables it at boot; does not start it.
  bool Install(const ServiceDefinition& definition);
  // Disables the service and deletes its unit (or script); a running service is not stopped.
  bool Remove();
  // Start and Stop return when the system's tool has finished.
  bool Start();
  bool Stop();
  EServiceState QueryState() const;
  // Whether it starts at boot, and making it do so (Debian installs icecast2 disabled).
  bool IsEnabled() const;
  bool Enable();

  // Ask for a start (stop) and return once the tool has finished, or after REQUEST_GRACE_MS
  // while it still works; the service is then start (stop) pending until it is done. False when
  // the service is not installed, the tool cannot be run, or it failed within the grace time.
  bool RequestStart();
  bool RequestStop();
  // The state, counting a request that is still under way as pending. systemd's check point is
  // the step of the unit's start or stop (pre, main, post) and its wait hint the unit's time-out
  // for a step; an init script has no steps and gets INIT_SCRIPT_WAIT_HINT_MS.
  ServiceStatus QueryStatus();

  static constexpr int REQUEST_GRACE_MS = 1000;
  static constexpr uint32_t INIT_SCRIPT_WAIT_HINT_MS = 30000;
  // Why the last operation failed: an errno value, or the exit status of the tool it ran.
  int LastError() const { return lastError; }

  static std::string SystemName(const std::string& name);

private:
  bool Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
  bool InstallUnit(const ServiceDefinition& definition);
  bool InstallInitScript(const ServiceDefinition& definition);
  bool EnableInitLinks(bool enable);
  bool Request(const char* verb, EServiceState pendingState);
  void ReadSystemdProgress(ServiceStatus* status) const;

  std::string name;
  std::string root;
  bool systemd;
  mutable int lastError = 0;
  ChildProcess request;  // the tool of the last RequestStart or RequestStop while it runs
  EServiceState requestState = SERVICE_STATE_UNKNOWN;
};

// A systemd time span ("1min 30s", "500ms", "infinity") in milliseconds, at most UINT32_MAX;
// nullopt when it is none.
std::optional<uint32_t> ParseSystemdTimeSpan(const std::string& text);
