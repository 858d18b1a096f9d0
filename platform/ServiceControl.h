#pragma once
// Installs, removes, starts, stops and queries one system service. Where systemd runs, units in
// <root>/etc/systemd/system and systemctl; otherwise init scripts in <root>/etc/init.d. The
// root is SystemRoot() (ZUB_SYSTEM_ROOT in tests; "/" otherwise), and every path written into a
// unit or script lies below it.
#include <string>
#include <vector>

enum EServiceState {
  SERVICE_STATE_UNKNOWN = 0,  // not installed, or the state could not be had
  SERVICE_STATE_STOPPED = 1,
  SERVICE_STATE_START_PENDING = 2,
  SERVICE_STATE_STOP_PENDING = 3,
  SERVICE_STATE_RUNNING = 4,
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
  bool Start();
  bool Stop();
  EServiceState QueryState() const;
  // Why the last operation failed: an errno value, or the exit status of the tool it ran.
  int LastError() const { return lastError; }

  static std::string SystemName(const std::string& name);

private:
  bool Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
  bool InstallUnit(const ServiceDefinition& definition);
  bool InstallInitScript(const ServiceDefinition& definition);
  bool EnableInitLinks(bool enable);

  std::string name;
  std::string root;
  bool systemd;
  mutable int lastError = 0;
};
