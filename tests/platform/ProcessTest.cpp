#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/PowerOff.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

TEST(ProcessTest, ArgumentsReachTheProgramUntouched) {
  std::string out;
  EXPECT_EQ(RunProgram({"printf", "%s|", "a b", "$(touch x); `id`", "*"}, &out), 0);
  EXPECT_EQ(out, "a b|$(touch x); `id`|*|");
}

TEST(ProcessTest, ExitStatusAndStartFailureAreReported) {
  EXPECT_EQ(RunProgram({"true"}), 0);
  EXPECT_EQ(RunProgram({"false"}), 1);
  EXPECT_EQ(RunProgram({"sh", "-c", "exit 7"}), 7);
  EXPECT_EQ(RunProgram({"sh", "-c", "kill -TERM $$"}), 128 + 15);
  const auto startError = [](const std::vector<std::string>& argv) {
    try {
      RunProgram(argv);
    } catch (const std::system_error& e) {
      return e.code().value();
    }
    return 0;
  };
  EXPECT_EQ(startError({"/nonexistent/zub-program"}), ENOENT);
  EXPECT_EQ(startError({}), EINVAL);
}

TEST(ProcessTest, ChildStartsWithDefaultSignalsAndNoInput) {
  // An ignored SIGPIPE would otherwise be inherited across exec.
  signal(SIGPIPE, SIG_IGN);
  std::string out;
  EXPECT_EQ(RunProgram({"sh", "-c", "grep SigIgn /proc/self/status; cat"}, &out), 0);
  signal(SIGPIPE, SIG_DFL);
  ASSERT_EQ(out.rfind("SigIgn:\t", 0), 0u) << out;
  const unsigned long long ignored = std::stoull(out.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out;
}

TEST(ProcessTest, ChildGetsOnlyItsStandardHandlesAndDiesWithItsOwner) {
  // A descriptor opened without close-on-exec must still not reach the child.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  Pipe out = MakePipe();
  pid_t pid;
  {
    SpawnOptions handles;
    handles.out = ChildHandle::From(out.write.Get());
    ChildProcess child({"sh", "-c", "ls /proc/self/fd; exec sleep 30"}, handles);
    pid = child.Pid();
    out.write.Reset();
    std::string listed;
    char buffer[256];
    // "ls" lists 0, 1, 2 and the descriptor it reads the folder with; the shell then sleeps.
    while (std::count(listed.begin(), listed.end(), '\n') < 4) {
      const ssize_t n = ::read(out.read.Get(), buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      listed.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(listed, "0\n1\n2\n3\n");
    EXPECT_FALSE(child.TryWait().has_value());
  }
  ::close(leaked);
  // Killed and reaped by the destructor: no such process, not even a zombie.
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PowerOffTest, RunsTheReplacementCommandOnly) {
  TempFolder folder;
  const std::string marker = folder.File("powered-off");
  const std::string script = folder.File("fake-poweroff");
  WriteFile(script, "#!/bin/sh\ntouch '" + marker + "'\n", 0755);
  {
    ScopedEnv command("ZUB_POWEROFF_COMMAND", script);
    EXPECT_TRUE(PowerOff());
    EXPECT_TRUE(std::filesystem::exists(marker));
  }
  ScopedEnv failing("ZUB_POWEROFF_COMMAND", "false");
  EXPECT_FALSE(PowerOff());
}

}  // namespace
