/*
 * Runs the station program as a child process for tests, in a folder of its own. The constructor
 * writes the settings (with scrambled passwords), a power-off script and the pause file into that
 * folder, starts the program with an environment pointing at them, and then polls the port until a
 * connection succeeds. Running and Stop share `pid`, which is set to -1 once the child has been
 * reaped or stopped, so a later call does nothing. Log and PowerOffs only read files that the
 * child writes, and the Wait methods re-read them every 20 ms until a deadline.
 */
#include "StationProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "protocol/Handshake.h"
#include "protocol/Scrambler.h"
#include "protocol/Wire.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zubtest::ReadFile;

}  // namespace

StationProcess::StationProcess(const std::string& folder, const StationConfig& config)
    : folder(folder) {
  fs::create_directories(folder + "/config/Quillomere");
  fs::create_directories(folder + "/machine");
  std::ostringstream conf;
  conf << "DatabasePath=" << config.databaseFolder << "\n"
       << "Port=" << config.port << "\n"
       << "IcecastPort=" << config.icecastPort << "\n"
       << (config.icecastAddress.empty() ? "" : "IcecastAddress=" + config.icecastAddress + "\n")
       << "UserPassword=" << ScrambleToHex(config.userPassword, DefaultScrambleTable()) << "\n"
       << "AdminPassword=" << ScrambleToHex(config.adminPassword, DefaultScrambleTable()) << "\n"
       << "IcecastPassword=" << ScrambleToHex(config.icecastPassword, DefaultScrambleTable()) << "\n";
  // With a machine settings folder given, the conf built above is not written, and the program
  // reads that folder instead.
  const bool ownSettings = config.machineSettingsFolder.empty();
  const std::string machine = ownSettings ? folder + "/machine" : config.machineSettingsFolder;
  if (ownSettings) zubtest::WriteFile(folder + "/config/Quillomere/zubStation.conf", conf.str());
  // The power-off stand-in only counts.
  zubtest::WriteFile(folder + "/poweroff", "#!/bin/sh\necho off >> \"$(dirname \"$0\")/poweroffs\"\n",
                     0755);
  std::error_code ignored;
  // The error is ignored, so a failed copy does not stop the start.
  fs::copy_file(ZUB_STATION_PAUSE_FILE, folder + "/__zubStationPauseStream__.mp3", ignored);

  std::vector<std::string> env = {
      "XDG_CONFIG_HOME=" + folder + "/config", "ZUB_MACHINE_CONFIG_DIR=" + machine,
      "ZUB_EVENT_LOG_FILE=" + folder + "/events.log", "ZUB_POWEROFF_COMMAND=" + folder + "/poweroff"};
  // Caller entries come after the four defaults.
  env.insert(env.end(), config.environment.begin(), config.environment.end());
  SpawnOptions options;
  options.out = ChildHandle::Inherit();
  options.err = ChildHandle::Inherit();
  options.workingFolder = folder;
  options.environment = env;
  pid = ChildProcess({ZUB_STATION_PROGRAM}, options).Release();
  // Listening, and answering: a whole handshake for a service that does not exist, which the
  // program neither logs nor keeps.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    Socket probe;
    // Connecting proves the program listens; the probe handshake's exceptions are swallowed
    // because only reachability matters.
    if (ConnectTcp("127.0.0.1", config.port, &probe)) {
      try {
        SendCommandHandshake(probe.Fd(), "probe", CMD_GET_PLAYLIST, config.userPassword,
                             "zubtest probe");
      } catch (const CSockException&) {
      }
      return;
    }
    // A child that has already exited ends the wait early instead of spending all 20 s.
    if (!Running()) break;
    std::this_thread::sleep_for(20ms);
  }
  // The destructor never runs when a constructor throws, so the child is stopped here.
  Stop();
  throw std::runtime_error("zubStation did not start listening; log:\n" + Log());
}

StationProcess::~StationProcess() { Stop(); }

bool StationProcess::Running() {
  if (pid <= 0) return false;
  int status;
  // Reaping returns the pid; resetting it keeps Stop from signalling a pid the system may reuse.
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    pid = -1;
    return false;
  }
  return true;
}

int StationProcess::Stop(std::chrono::milliseconds limit) {
  // Returns -1 when no child is known.
  if (pid <= 0) return -1;
  ::kill(pid, SIGTERM);
  const int status = zubtest::WaitForExit(pid, limit);
  pid = -1;
  return status;
}

int StationProcess::Threads() const {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

std::string StationProcess::Log() const { return ReadFile(folder + "/events.log"); }

bool StationProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool StationProcess::WaitForPowerOffs(int count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A count of zero or less returns true at once, without reading the deadline.
  while (PowerOffs() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

int StationProcess::PowerOffs() const {
  const std::string text = ReadFile(folder + "/poweroffs");
  int lines = 0;
  // The script appends one line per call, so newlines count the power-off requests.
  for (char c : text) lines += c == '\n';
  return lines;
}

