#include "StationProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "protocol/Scrambler.h"
#include "protocol/Wire.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& workingFolder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) envStore.push_back(*e);
  for (const std::string& e : extraEnv) envStore.push_back(e);
  std::vector<char*> env;
  for (const std::string& e : envStore) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

TempFolder::TempFolder() {
  char name[] = "/tmp/zub_server_XXXXXX";
  if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = name;
  ::chmod(name, 0755);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

StationProcess::StationProcess(const std::string& folder, const StationConfig& config)
    : folder(folder) {
  fs::create_directories(folder + "/config/Quillomere");
  fs::create_directories(folder + "/machine");
  std::ostringstream conf;
  conf << "DatabasePath=" << config.databaseFolder << "\n"
       << "Port=" << config.port << "\n"
       << "UserPassword=" << ScrambleToHex(config.userPassword) << "\n"
       << "AdminPassword=" << ScrambleToHex(config.adminPassword) << "\n"
       << "IcecastPassword=" << ScrambleToHex(config.icecastPassword) << "\n";
  WriteFile(folder + "/config/Quillomere/zubStation.conf", conf.str());
  // The power-off stand-in only counts.
  WriteFile(folder + "/poweroff", "#!/bin/sh\necho off >> \"$(dirname \"$0\")/poweroffs\"\n");
  ::chmod((folder + "/poweroff").c_str(), 0755);
  std::error_code ignored;
  fs::copy_file(ZUB_STATION_PAUSE_FILE, folder + "/__zubStationPauseStream__.mp3", ignored);

  pid = Spawn({ZUB_STATION_PROGRAM},
              {"XDG_CONFIG_HOME=" + folder + "/config", "ZUB_MACHINE_CONFIG_DIR=" + folder + "/machine",
               "ZUB_EVENT_LOG_FILE=" + folder + "/events.log", "ZUB_POWEROFF_COMMAND=" + folder + "/poweroff"},
              folder);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    Socket probe;
    if (ConnectTcp("127.0.0.1", config.port, &probe)) return;
    if (!Running()) break;
    std::this_thread::sleep_for(20ms);
  }
  Stop();
  throw std::runtime_error("zubStation did not start listening; log:\n" + Log());
}

StationProcess::~StationProcess() { Stop(); }

bool StationProcess::Running() {
  if (pid <= 0) return false;
  int status;
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    pid = -1;
    return false;
  }
  return true;
}

int StationProcess::Stop() {
  if (pid <= 0) return -1;
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 400; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(25ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  pid = -1;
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

int StationProcess::PowerOffs() const {
  const std::string text = ReadFile(folder + "/poweroffs");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool RunProgram(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {}, "");
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MakeToneMp3(const std::string& path, double seconds, int frequency, const std::string& title) {
  const int rate = 44100;
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::string wav = "RIFF";
  PutLittleEndian(wav, 36 + frames * 4, 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);
  PutLittleEndian(wav, 1, 2);  // PCM
  PutLittleEndian(wav, 2, 2);  // stereo
  PutLittleEndian(wav, rate, 4);
  PutLittleEndian(wav, rate * 4, 4);
  PutLittleEndian(wav, 4, 2);
  PutLittleEndian(wav, 16, 2);
  wav += "data";
  PutLittleEndian(wav, frames * 4, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * i / rate));
    PutLittleEndian(wav, static_cast<uint16_t>(sample), 2);
    PutLittleEndian(wav, static_cast<uint16_t>(sample), 2);
  }
  const std::string wavPath = path + ".wav";
  WriteFile(wavPath, wav);
  const bool ok = RunProgram({"lame", "--quiet", "-b", "128", "--tt", title, wavPath, path});
  fs::remove(wavPath);
  if (!ok) throw std::runtime_error("lame failed for " + path);
}
