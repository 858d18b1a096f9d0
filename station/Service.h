#pragma once
// zubStation's service shell. Started with "-v", "-i" or "-u" it describes, installs or removes
// its own service; otherwise it runs as the service in the foreground until SIGTERM or SIGINT.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

#include "platform/EventLog.h"

// The states a service passes through (the values the service managers know them by).
enum EServiceStatus {
  STATUS_STOPPED = 1,
  STATUS_START_PENDING = 2,
  STATUS_STOP_PENDING = 3,
  STATUS_RUNNING = 4,
};

enum EControlCode {
  CONTROL_STOP = 1,
  CONTROL_PAUSE = 2,
  CONTROL_CONTINUE = 3,
  CONTROL_INTERROGATE = 4,
  CONTROL_SHUTDOWN = 5,
};

// The general service shell: console options, installation, the run with its state sequence.
class CNTService {
public:
  CNTService(const std::string& name, int majorVersion, int minorVersion);
  CNTService(const CNTService&) = delete;
  CNTService& operator=(const CNTService&) = delete;
  virtual ~CNTService() = default;

  virtual void Run() {}
  virtual bool OnInit() { return true; }
  virtual void OnStop() {}
  virtual void OnInterrogate() {}
  virtual void OnPause() {}
  virtual void OnContinue() {}
  virtual void OnShutdown() {}
  virtual bool OnUserControl(int /*code*/) { return false; }

  // True when argument was one of the console options (compared ignoring case); the texts go
  // to out.
  bool ParseOptions(const std::string& argument, std::ostream& out);
  bool IsInstalled() const;
  bool Install();
  bool Remove();
  void LogEvent(EEventType type, int id, const std::string& text = std::string());

  // Runs the service on a thread of its own while this thread waits for SIGTERM or SIGINT (the
  // stop request); returns when Run has returned, or STOP_TIMEOUT after the stop request when
  // the stop has not ended by then (logged; its threads are left to the program's exit). The
  // result is the exit code: 0, or non-zero when initialisation failed, Run set a failure or the
  // stop took too long. This object must then outlive the call (see StationMain).
  int ServiceMain();
  // How long a stop may take: a thread stuck in something that never ends (a program or server
  // that does not answer) must not keep the service from stopping. Below 10 seconds, so that the
  // program has ended, its exit included, within the 10 seconds the service promises.
  static constexpr std::chrono::seconds STOP_TIMEOUT{9};
  void ControlHandler(int code);

  const std::string& Name() const { return name; }
  EServiceStatus Status() const { return status.load(); }
  bool IsRunning() const { return running.load(); }
  int ExitCode() const { return exitCode.load(); }
  // The folder the installed service runs in (it holds the stream player's pause file).
  static std::string WorkingFolder() { return "/var/lib/zubStation"; }

protected:
  void SetStatus(EServiceStatus state);
  // Waits up to timeout while running; false once a stop was requested.
  bool WaitWhileRunning(std::chrono::milliseconds timeout);
  void SetExitCode(int code) { exitCode.store(code); }

private:
  bool Initialize();
  int lastError = 0;

  const std::string name;
  const int majorVersion;
  const int minorVersion;
  std::atomic<EServiceStatus> status{STATUS_STOPPED};
  std::atomic<bool> running{false};
  std::atomic<int> exitCode{0};
  std::mutex runMutex;
  std::condition_variable runChanged;
};

// How the shell starts and stops the protocol listener, which lives in the jukebox server.
struct StationHooks {
  std::function<void()> startListener;  // after the options were read
  std::function<void()> stopListener;   // on the stop request
};

// The jukebox server's service.
class CZubService : public CNTService {
public:
  explicit CZubService(StationHooks hooks = StationHooks());
  void Run() override;
  void OnStop() override;

private:
  StationHooks hooks;
  std::mutex listenerMutex;  // orders the start against an early stop request
  bool listenerStarted = false;
  bool stopRequested = false;
};

// The program: console option or service run; returns the exit code.
int StationMain(int argc, char** argv, const StationHooks& hooks);
// This program's own full path.
std::string ProgramPath();
