#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <filesystem>
#include <string>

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
  errno = 0;
  EXPECT_EQ(RunProgram({"/nonexistent/zub-program"}), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(RunProgram({}), -1);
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
