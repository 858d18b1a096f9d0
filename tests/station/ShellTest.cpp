#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/ServiceControl.h"
#include "platform/Settings.h"
#include "protocol/Scrambler.h"
#include "station/Options.h"
#include "station/Service.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace zubtest;

// Every path the shell touches points into a temporary folder.
class ShellTest : public ::testing::Test {
protected:
  // Rereads and splits the whole log on each call, so it sees lines written by a child process.
  std::vector<std::string> Events() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(folder.File("events.log")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool HasEvent(const std::string& line) const {
    for (const std::string& e : Events())
      if (e == line) return true;
    return false;
  }
  // Polls every 10 ms until the line appears or the deadline passes, for a station writing the log
  // from another process.
  bool WaitForEvent(const std::string& line, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!HasEvent(line)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // Writes the machine-level settings a station needs to start. The user password is stored
  // scrambled with the built-in table, the form ReadOptions unscrambles.
  void WriteOptions(const std::string& databasePath, long port) {
    Settings s("zubStation");
    if (!databasePath.empty()) s.Write("DatabasePath", databasePath, Settings::MACHINE);
    s.Write("Port", port, Settings::MACHINE);
    s.Write("UserPassword", ScrambleToHex("user pw", DefaultScrambleTable()), Settings::MACHINE);
  }
  // A new CZubService on each call, so no state carries over between options. The printed text is
  // returned, and whether the argument was an option goes to wasOption.
  std::string Option(const std::string& argument, bool* wasOption = nullptr) {
    CZubService service;
    std::ostringstream out;
    const bool option = service.ParseOptions(argument, out);
    if (wasOption) *wasOption = option;
    return out.str();
  }

  TempFolder folder;
  ScopedEnv user{"XDG_CONFIG_HOME", folder.File("home")};
  ScopedEnv machine{"ZUB_MACHINE_CONFIG_DIR", folder.File("etc-quillomere")};
  ScopedEnv events{"ZUB_EVENT_LOG_FILE", folder.File("events.log")};
  ScopedEnv root{"ZUB_SYSTEM_ROOT", folder.File("root")};
};

TEST_F(ShellTest, VersionOptionIgnoresCaseAndOtherArgumentsAreNoOptions) {
  for (const char* v : {"-v", "-V"}) {
    bool option = false;
    EXPECT_EQ(Option(v, &option), "zubStation Version 1.0\nThe service is not installed\n");
    EXPECT_TRUE(option);
  }
  // Only an exact -v or -V is an option. Doubled, bare and long forms, and the empty string, all
  // fall through.
  for (const char* other : {"-x", "", "-vv", "v", "--install"}) {
    bool option = true;
    EXPECT_EQ(Option(other, &option), "");
    EXPECT_FALSE(option) << other;
  }
}

TEST_F(ShellTest, InstallTwiceThenRemoveTwice) {
  EXPECT_EQ(Option("-i"), "zubStation installed\n");
  const std::string script = folder.File("root/etc/init.d/zubStation");
  const std::string installed = ReadFile(script);
  // The init script names its working folder under the sandboxed system root.
  EXPECT_NE(installed.find("WORKDIR='" + folder.File("root/var/lib/zubStation'")), std::string::npos) << installed;
  EXPECT_NE(installed.find("--notify-await"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder.File("root/var/lib/zubStation")));

  // Upper-case -I acts like -i. A second install only reports and leaves the script byte for byte
  // the same.
  EXPECT_EQ(Option("-I"), "zubStation is already installed\n");
  EXPECT_EQ(ReadFile(script), installed);
  EXPECT_EQ(Option("-v"), "zubStation Version 1.0\nThe service is currently installed\n");

  // The removal message names the program's path, as given by ProgramPath.
  EXPECT_EQ(Option("-u"), "zubStation removed. (You must delete the file (" + ProgramPath() + ") yourself.)\n");
  EXPECT_FALSE(fs::exists(script));
  EXPECT_EQ(Option("-U"), "zubStation is not installed\n");
  // Only the successful install and removal are logged, not the repeated attempts.
  EXPECT_EQ(Events(), (std::vector<std::string>{"information 100 The zubStation service was installed.",
                                                "information 101 The zubStation service was removed."}));
}

TEST_F(ShellTest, FailedInstallPrintsTheErrorAndExitsNonZero) {
  // A plain file where the system root should be makes creating folders under it fail.
  WriteFile(folder.File("root"), "a file where the root folder should be");
  CZubService service;
  std::ostringstream out;
  EXPECT_TRUE(service.ParseOptions("-i", out));
  EXPECT_EQ(out.str(), "zubStation failed to install. Error 20\n");  // ENOTDIR
  EXPECT_NE(service.ExitCode(), 0);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ShellTest, ReadOptionsTakesDefaultsAndChecksThePort) {
  // Accepted ports run from 1 to 65534. Anything else, including non-numbers, falls back to 9898
  // with one warning, while a missing value falls back without a warning.
  const struct {
    const char* port;  // null: no Port value
    int expected;
    bool warned;
  } cases[] = {
      {nullptr, 9898, false}, {"9000", 9000, false}, {"1", 1, false},     {"65534", 65534, false},
      {"65535", 9898, true},  {"0", 9898, true},     {"-1", 9898, true},  {"abc", 9898, true},
  };
  // Settings and log are cleared for each case, so each port is read on its own and its warning
  // counted on its own.
  for (const auto& c : cases) {
    fs::remove_all(folder.File("etc-quillomere"));
    fs::remove(folder.File("events.log"));
    {
      Settings s("zubStation");
      s.Write("DatabasePath", "/srv/music", Settings::MACHINE);
      if (c.port) s.Write("Port", c.port, Settings::MACHINE);
    }
    StationOptions options;
    EXPECT_TRUE(ReadOptions(&options));
    EXPECT_EQ(options.port, c.expected) << (c.port ? c.port : "none");
    EXPECT_EQ(Events().size(), c.warned ? 1u : 0u) << (c.port ? c.port : "none");
  }
  // This is the last case's warning; the log was cleared before that case, so it is the only line.
  EXPECT_EQ(Events().at(0), "warning 108 The Port \"abc\" is not a number from 1 to 65534, using 9898.");
}

TEST_F(ShellTest, ReadOptionsTakesTheIcecastAddressOnlyAsAnIPv4Address) {
  const struct {
    const char* address;  // null: no IcecastAddress value
    const char* expected;
    bool warned;
  } cases[] = {
      {nullptr, "127.0.0.1", false},       {"127.0.0.1", "127.0.0.1", false},
      {"192.168.1.20", "192.168.1.20", false}, {"localhost", "127.0.0.1", true},
      {"2130706433", "127.0.0.1", true},   {"127.1", "127.0.0.1", true},
      {"::1", "127.0.0.1", true},          {"", "127.0.0.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address ? c.address : "none");
    fs::remove_all(folder.File("etc-quillomere"));
    fs::remove(folder.File("events.log"));
    {
      Settings s("zubStation");
      s.Write("DatabasePath", "/srv/music", Settings::MACHINE);
      if (c.address) s.Write("IcecastAddress", std::string(c.address), Settings::MACHINE);
    }
    StationOptions options;
    EXPECT_TRUE(ReadOptions(&options));
    EXPECT_EQ(options.icecastAddress, c.expected);
    EXPECT_EQ(Events().size(), c.warned ? 1u : 0u);
  }
  EXPECT_EQ(Events().at(0), "warning 108 The IcecastAddress \"\" is not an IPv4 address, using 127.0.0.1.");
}

TEST_F(ShellTest, ReadOptionsUnscramblesPasswordsAndEndsThePathWithASlash) {
  {
    Settings s("zubStation");
    // Stored with ScrambleToHex and the built-in table; ReadOptions gives back the plain text.
    s.Write("AdminPassword", ScrambleToHex("adm", DefaultScrambleTable()), Settings::MACHINE);
    s.Write("UserPassword", ScrambleToHex("usr", DefaultScrambleTable()), Settings::MACHINE);
    s.Write("IcecastPassword", ScrambleToHex("ice", DefaultScrambleTable()), Settings::MACHINE);
    s.Write("DatabasePath", "/srv/music", Settings::MACHINE);
  }
  StationOptions options;
  ASSERT_TRUE(ReadOptions(&options));
  EXPECT_EQ(options.adminPassword, "adm");
  EXPECT_EQ(options.userPassword, "usr");
  EXPECT_EQ(options.icecastPassword, "ice");
  // A trailing slash is added to the database path.
  EXPECT_EQ(options.databasePath, "/srv/music/");

  Settings("zubStation").Write("DatabasePath", "/srv/other/");  // the user's value comes first
  ASSERT_TRUE(ReadOptions(&options));
  EXPECT_EQ(options.databasePath, "/srv/other/");
}

// Starts this test program as zubStation (see TestMain.cpp).
pid_t SpawnStation(const std::vector<std::string>& arguments) {
  // ScopedEnv restores the variable when this function returns, which is after the child has been
  // started with it set.
  ScopedEnv asStation("ZUB_TEST_RUN_STATION", "1");
  std::vector<std::string> words = {ProgramPath()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  SpawnOptions options;
  options.out = ChildHandle::Inherit();
  options.err = ChildHandle::Inherit();
  // Release passes the pid to the caller, which waits for it with WaitForExit.
  return ChildProcess(words, options).Release();
}

TEST_F(ShellTest, UnknownArgumentRunsTheServiceWhichFailsWithoutDatabasePath) {
  const pid_t pid = SpawnStation({"-x"});
  // Exit code 1 after the three lines below: the unknown argument still starts the service, which
  // stops at the empty database path.
  EXPECT_EQ(WaitForExit(pid, 10s), 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "information 105 The service was started.",
                          "warning 108 The Database Path is empty, it must be setup correctly!",
                          "warning 108 Reading options failed. Service Terminated!",
                      }));
}

// A datagram socket standing in for systemd's notify socket.
class NotifySocket {
public:
  // Binds a datagram socket at path. The 5 s receive time-out makes Next give up and return an
  // empty string instead of blocking.
  explicit NotifySocket(const std::string& path) : fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    timeval t{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~NotifySocket() { ::close(fd); }
  std::string Next() {
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

private:
  int fd;
};

TEST_F(ShellTest, StopSignalEndsTheServiceWithinASecond) {
  WriteOptions("/srv/music", 39898);
  for (int signal : {SIGTERM, SIGINT}) {
    fs::remove(folder.File("events.log"));
    // The old socket file is removed first, since binding a Unix socket fails when its path
    // already exists.
    fs::remove(folder.File("notify"));
    NotifySocket notify(folder.File("notify"));
    ScopedEnv socket("NOTIFY_SOCKET", folder.File("notify"));
    const pid_t pid = SpawnStation({});
    // The station sends READY=1 on NOTIFY_SOCKET. Waiting for the listener line as well means the
    // signal reaches a station that has fully started.
    ASSERT_EQ(notify.Next(), "READY=1");
    ASSERT_TRUE(WaitForEvent("warning 108 listener started", 30s));
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, signal);
    EXPECT_EQ(WaitForExit(pid, 3s), 0) << signal;
    // Under 1.5 s from the signal to the exit, with STOPPING=1 sent along the way.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << signal;
    EXPECT_EQ(notify.Next(), "STOPPING=1");
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "information 105 The service was started.",
                            "warning 108 listener started",
                            "warning 108 listener stopped",
                            "information 109 The service was stopped.",
                        }))
        << signal;
  }
}

TEST_F(ShellTest, AnInvalidScrambleTableIsReported) {
  WriteOptions("/srv/music", 39897);
  // The table setting belongs to the Quillomere program, not zubStation, and a bad value only logs
  // a warning; the station still starts.
  Settings("Quillomere").Write("ScrambleTable", "not hex", Settings::MACHINE);
  const pid_t pid = SpawnStation({});
  ASSERT_TRUE(WaitForEvent("warning 108 listener started", 30s));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 3s), 0);
  EXPECT_TRUE(
      HasEvent("warning 108 The ScrambleTable setting is not 64 hexadecimal digits; the built-in table is used."));
}

TEST_F(ShellTest, InstalledServiceRunsThroughItsInitScript) {
  WriteOptions("/srv/music", 39899);
  ScopedEnv asStation("ZUB_TEST_RUN_STATION", "1");  // the installed program is this test binary
  ASSERT_EQ(Option("-i"), "zubStation installed\n");
  ServiceControl service("zubStation");
  // Start returns false on failure, and LastError gives the reason.
  ASSERT_TRUE(service.Start()) << service.LastError();
  // The script waits for readiness, so the service runs as soon as the start returns.
  EXPECT_EQ(service.QueryState(), SERVICE_STATE_RUNNING);
  const std::string pid = ReadFile(folder.File("root/run/zubStation.pid"));
  ASSERT_FALSE(pid.empty());
  // The process named in the pid file runs in the working folder that the install created.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(std::stoi(pid)) + "/cwd"), folder.File("root/var/lib/zubStation"));
  ASSERT_TRUE(service.Stop()) << service.LastError();
  EXPECT_EQ(service.QueryState(), SERVICE_STATE_STOPPED);
  EXPECT_TRUE(HasEvent("information 109 The service was stopped."));
  // The removal text is matched by its prefix, since the rest names the program path.
  EXPECT_EQ(Option("-u").rfind("zubStation removed.", 0), 0u);
}

}  // namespace
