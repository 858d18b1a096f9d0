/*
 * ParseOptions answers the console options, and Install and Remove go through ServiceControl.
 * ServiceMain blocks SIGTERM and SIGINT, runs Initialize, starts Run on a worker thread and polls
 * for a stop signal. A signal starts ControlHandler(CONTROL_STOP) on a stopper thread, which calls
 * OnStop, clears running and wakes WaitWhileRunning, so CZubService::Run returns. ServiceMain
 * waits for that, or gives up STOP_TIMEOUT after the request.
 */
#include "station/Service.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ServiceControl.h"
#include "platform/SystemRoot.h"
#include "platform/SystemdNotify.h"
#include "protocol/Scrambler.h"
#include "station/Log.h"
#include "station/Options.h"
#include "station/stream/PauseFile.h"
#include "util/Ascii.h"
#include "util/Format.h"

std::string ProgramPath() {
  std::vector<char> path(4096);
  // readlink does not terminate the text, so its count gives the length; a failure (-1) or an
  // empty result gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? std::string(path.data(), static_cast<size_t>(n)) : std::string();
}

CNTService::CNTService(const std::string& name, int majorVersion, int minorVersion)
    : name(name), majorVersion(majorVersion), minorVersion(minorVersion) {}

bool CNTService::ParseOptions(const std::string& argument, std::ostream& out) {
  const std::string option = ToLowerAscii(argument);
  const char* n = name.c_str();
  if (option == "-v") {
    out << FormatText("%s Version %d.%d\n", n, majorVersion, minorVersion);
    out << FormatText("The service is %s installed\n", IsInstalled() ? "currently" : "not");
  } else if (option == "-i") {
    if (IsInstalled()) {
      out << FormatText("%s is already installed\n", n);
    } else if (Install()) {
      out << FormatText("%s installed\n", n);
    } else {
      out << FormatText("%s failed to install. Error %d\n", n, lastError);
      exitCode = 1;
    }
  } else if (option == "-u") {
    if (!IsInstalled()) {
      out << FormatText("%s is not installed\n", n);
    } else if (Remove()) {
      out << FormatText("%s removed. (You must delete the file (%s) yourself.)\n", n, ProgramPath().c_str());
    } else {
      out << FormatText("Could not remove %s. Error %d\n", n, lastError);
      exitCode = 1;
    }
  } else {
    return false;
  }
  out.flush();
  return true;
}

bool CNTService::IsInstalled() const { return ServiceControl(name).IsInstalled(); }

bool CNTService::Install() {
  ServiceControl control(name);
  ServiceDefinition definition;
  definition.description = name + " jukebox server";
  definition.command = {ProgramPath()};
  definition.workingDirectory = WorkingFolder();
  definition.notifiesReady = true;
  if (!control.Install(definition)) {
    lastError = control.LastError();
    return false;
  }
  // The service finds its pause file in its working folder; without one it still streams songs.
  InstallPauseFile(ProgramPath(), SystemRoot() + WorkingFolder());
  LogEvent(EVENT_INFORMATION, MSG_SERVICE_INSTALLED, name);
  return true;
}

bool CNTService::Remove() {
  ServiceControl control(name);
  if (!control.IsInstalled()) return false;
  if (!control.Remove()) {
    lastError = control.LastError();
    LogEvent(EVENT_ERROR, MSG_SERVICE_NOT_REMOVED, name);
    return false;
  }
  LogEvent(EVENT_INFORMATION, MSG_SERVICE_REMOVED, name);
  return true;
}

void CNTService::LogEvent(EEventType type, int id, const std::string& text) { ReportEvent(type, id, text); }

void CNTService::SetStatus(EServiceStatus state) {
  status = state;
  if (state == STATUS_RUNNING) NotifySystemd("READY=1");
  if (state == STATUS_STOP_PENDING) NotifySystemd("STOPPING=1");
}

bool CNTService::WaitWhileRunning(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(runMutex);
  // The predicate makes a stop that came before the wait return at once and sends spurious wakeups
  // back to waiting; the result is read afterwards, so a timeout while still running gives true.
  runChanged.wait_for(lock, timeout, [this] { return !running.load(); });
  return running.load();
}

bool CNTService::Initialize() {
  SetStatus(STATUS_START_PENDING);
  if (!OnInit()) {
    LogEvent(EVENT_ERROR, MSG_INIT_FAILED);
    SetStatus(STATUS_STOPPED);
    exitCode = 1;
    return false;
  }
  LogEvent(EVENT_INFORMATION, MSG_SERVICE_STARTED);
  SetStatus(STATUS_RUNNING);
  return true;
}

int CNTService::ServiceMain() {
  SetStatus(STATUS_START_PENDING);
  // The stop signals are taken by this thread alone; every thread started later inherits the
  // blocked mask.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // A failure here returns before Initialize, so nothing has started and the status goes straight
  // to stopped.
  if (::pthread_sigmask(SIG_BLOCK, &stopSignals, &previous) != 0) {
    LogEvent(EVENT_ERROR, MSG_CONTROL_HANDLER_FAILED);
    SetStatus(STATUS_STOPPED);
    return 1;
  }
  if (Initialize()) {
    exitCode = 0;
    {
      // running is set under runMutex before the worker starts, so the worker's first
      // WaitWhileRunning already sees true.
      std::lock_guard<std::mutex> lock(runMutex);
      running = true;
    }
    // Shared: a worker given up on may still end after this call.
    auto runReturned = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, runReturned] {
      Run();
      *runReturned = true;
    });
    // The stop runs on a thread of its own, so that this one can give up on a stop that hangs.
    std::thread stopper;
    std::chrono::steady_clock::time_point stopDeadline{};
    // Each wait lasts at most 100 ms, so a Run that returns by itself, as after failed options, is
    // noticed within that time.
    const timespec poll = {0, 100 * 1000 * 1000};
    while (!*runReturned) {
      const int signal = ::sigtimedwait(&stopSignals, nullptr, &poll);
      if ((signal == SIGTERM || signal == SIGINT) && running && !stopper.joinable()) {
        stopDeadline = std::chrono::steady_clock::now() + STOP_TIMEOUT;
        stopper = std::thread([this] { ControlHandler(CONTROL_STOP); });
      }
      // The loop is left early only once a stop has started and its deadline passed; without a
      // signal it waits for Run alone.
      if (stopper.joinable() && std::chrono::steady_clock::now() >= stopDeadline) break;
    }
    if (*runReturned) {
      worker.join();
      if (stopper.joinable()) stopper.join();
    } else {
      LogMessage("The service did not stop within %lld seconds; it ends without waiting any longer.",
                 static_cast<long long>(STOP_TIMEOUT.count()));
      worker.detach();
      stopper.detach();
      exitCode = 1;
    }
    {
      std::lock_guard<std::mutex> lock(runMutex);
      running = false;
    }
    SetStatus(STATUS_STOPPED);
  }
  // Swallow stop signals that came late, so unblocking them cannot end the caller.
  const timespec none = {0, 0};
  while (::sigtimedwait(&stopSignals, nullptr, &none) > 0) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return exitCode;
}

void CNTService::ControlHandler(int code) {
  switch (code) {
    case CONTROL_STOP:
      // Stop-pending goes out before OnStop, so systemd learns of the stop while the listener is
      // still being shut down.
      SetStatus(STATUS_STOP_PENDING);
      OnStop();
      {
        std::lock_guard<std::mutex> lock(runMutex);
        // running is cleared under runMutex and the notify follows, so a WaitWhileRunning between
        // its check and its wait cannot miss the change.
        running = false;
      }
      runChanged.notify_all();
      LogEvent(EVENT_INFORMATION, MSG_SERVICE_STOPPED);
      break;
    case CONTROL_PAUSE: OnPause(); break;
    case CONTROL_CONTINUE: OnContinue(); break;
    case CONTROL_INTERROGATE: OnInterrogate(); break;
    case CONTROL_SHUTDOWN: OnShutdown(); break;
    default:
      // Codes below 128 never reach OnUserControl; they and any code it declines are logged as
      // unsupported.
      if (code < 128 || !OnUserControl(code)) LogEvent(EVENT_ERROR, MSG_UNSUPPORTED_REQUEST);
      break;
  }
}

CZubService::CZubService(StationHooks hooks) : CNTService("zubStation", 1, 0), hooks(std::move(hooks)) {}

void CZubService::Run() {
  // Options are read here on the worker, so a failure ends Run and ServiceMain then returns the
  // exit code 1 set here.
  if (!ReadOptions()) {
    LogMessage("Reading options failed. Service Terminated!");
    SetExitCode(1);
    return;
  }
  if (Options().scrambleTableInvalid) LogMessage("The ScrambleTable setting is not 64 hexadecimal digits; the built-in table is used.");
  {
    std::lock_guard<std::mutex> lock(listenerMutex);
    // Checked under listenerMutex: if OnStop ran first the listener is never started, and if the
    // start comes first OnStop sees listenerStarted and stops it.
    if (!stopRequested && hooks.startListener) {
      hooks.startListener();
      listenerStarted = true;
    }
  }
  // Each wait lasts at most one second and gives false once ControlHandler has cleared running.
  while (WaitWhileRunning(std::chrono::seconds(1))) {
  }
}

void CZubService::OnStop() {
  std::lock_guard<std::mutex> lock(listenerMutex);
  stopRequested = true;
  if (listenerStarted && hooks.stopListener) hooks.stopListener();
  listenerStarted = false;
}

int StationMain(int argc, char** argv, const StationHooks& hooks) {
  // Never destroyed: after a stop that took too long its threads may still use it while the
  // program ends.
  CZubService& service = *new CZubService(hooks);
  // A recognised console option ends the program with its exit code; anything else, or no
  // argument, runs the service.
  if (argc > 1 && service.ParseOptions(argv[1], std::cout)) return service.ExitCode();
  return service.ServiceMain();
}
