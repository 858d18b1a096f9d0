#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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

// Each program's standard output feeds the next; each one's standard error is kept apart, so the
// one that failed first can be told and give its own words.
TEST(ProcessTest, APipelineKeepsWhatEachProgramSaysAndHowItEnded) {
  TempFolder folder;
  const std::string file = folder.File("out");
  std::vector<ProgramEnd> ends = RunPipeline({{"printf", "abc"}, {"sh", "-c", "tr a-z A-Z > \"$0\"", file}}, 100);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].status, 0);
  EXPECT_EQ(ends[1].status, 0);
  EXPECT_EQ(ReadFile(file), "ABC");

  // The reader gives up at once: the writer dies of SIGPIPE.
  ends = RunPipeline({{"sh", "-c", "echo writing >&2; exec yes"}, {"sh", "-c", "echo cannot open the drive >&2; exit 3"}}, 100);
  EXPECT_EQ(ends[0].status, 128 + SIGPIPE);
  EXPECT_EQ(ends[0].errors, "writing\n");
  EXPECT_EQ(ends[1].status, 3);
  EXPECT_EQ(ends[1].errors, "cannot open the drive\n");

  // Much said: the last bytes are kept, where the reason stands.
  ends = RunPipeline({{"true"}, {"sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x >&2; echo ' the reason' >&2"}}, 100);
  EXPECT_EQ(ends[1].errors.size(), 100u);
  EXPECT_EQ(ends[1].errors.substr(100 - 12), " the reason\n");

  int error = 0;
  try {
    RunPipeline({{"sleep", "30"}, {"/nonexistent/zub-program"}}, 100);
  } catch (const std::system_error& e) {
    error = e.code().value();
  }
  EXPECT_EQ(error, ENOENT);
}

// Nothing but a regular file is opened, and nothing waits in its open: a FIFO without a writer
// would hold a plain open for good.
TEST(ProcessTest, OnlyRegularFilesAreOpenedAndNothingWaits) {
  TempFolder folder;
  WriteFile(folder.File("song"), "song");
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(folder.File("song"), folder.File("link"));
  for (const char* name : {"song", "link"}) {
    const RegularFile file = OpenRegularFile(folder.File(name));
    ASSERT_TRUE(file.fd) << name;
    EXPECT_EQ(file.type, static_cast<mode_t>(S_IFREG));
    EXPECT_EQ(::fcntl(file.fd.Get(), F_GETFL) & O_NONBLOCK, 0) << "reads block as usual";
    EXPECT_NE(::fcntl(file.fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
  }
  const struct {
    std::string path;
    mode_t type;
    int error;
  } cases[] = {
      {folder.File("fifo"), S_IFIFO, 0},
      {folder.Path(), S_IFDIR, 0},
      {"/dev/null", S_IFCHR, 0},
      {folder.File("gone"), 0, ENOENT},
  };
  for (const auto& c : cases) {
    const RegularFile file = OpenRegularFile(c.path);
    EXPECT_FALSE(file.fd) << c.path;
    EXPECT_EQ(file.type, c.type) << c.path;
    EXPECT_EQ(file.error, c.error) << c.path;
  }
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
