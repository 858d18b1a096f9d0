#pragma once
// The real zubStation program, started as a process with settings of its own in a temporary
// folder, and stopped (SIGTERM) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct StationConfig {
  std::string userPassword = "user secret";
  std::string adminPassword;
  std::string icecastPassword;
  std::string databaseFolder;  // DatabasePath
  int port = 0;
  std::string icecastAddress;  // empty: not written, so the default holds
  int icecastPort = 8000;
  std::vector<std::string> environment;  // "NAME=value", in place of what the tests inherit
  // When set, zubStation reads the machine settings that another program wrote into this
  // folder (zubAdmin in its tests), and the values above are not written for it.
  std::string machineSettingsFolder;
};

class StationProcess {
public:
  // Writes the settings below folder, starts the program there and waits until it listens.
  StationProcess(const std::string& folder, const StationConfig& config);
  ~StationProcess();
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  // SIGTERM and the exit status (-1 when it had to be killed after limit).
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool Running();
  pid_t Pid() const { return pid; }
  // How many threads the program runs now.
  int Threads() const;

  // The program's event log so far, and waiting for a text to appear in it.
  std::string Log() const;
  bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout) const;
  // How often the program asked to power the machine off (the test's stand-in counts), and
  // waiting until it asked count times.
  int PowerOffs() const;
  bool WaitForPowerOffs(int count, std::chrono::milliseconds timeout) const;

private:
  std::string folder;
  pid_t pid = -1;
};

