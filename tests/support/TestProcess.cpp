/*
 * Starts child programs with their output sent to a file, waits for them with or without a time
 * limit, writes wrapper scripts that count program starts, searches PATH, and counts this
 * process's descriptors and children by reading /proc. StartProgram is the base of RunProgram, and
 * each pid it returns must be reaped by the caller, through waitpid or WaitForExit.
 * CountingWrapper resolves the real program through FindProgram at the moment it writes the
 * script.
 */
#include "tests/support/TestProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/Process.h"

namespace zubtest {

pid_t StartProgram(const std::vector<std::string>& args, const std::string& outputFile) {
  const char* out = outputFile.empty() ? "/dev/null" : outputFile.c_str();
  // O_APPEND lets several runs share one output file, each adding to it instead of overwriting it.
  const UniqueFd output(::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!output) return -1;
  SpawnOptions handles;
  handles.out = ChildHandle::From(output.Get());
  handles.err = ChildHandle::From(output.Get());
  try {
    // Release hands the pid to the caller, who must then reap it.
    return ChildProcess(args, handles).Release();
  } catch (const std::system_error&) {
    return -1;
  }
}

int RunProgram(const std::vector<std::string>& args, const std::string& outputFile) {
  pid_t pid = StartProgram(args, outputFile);
  if (pid < 0) return -1;
  int status = 0;
  // Only an interrupted wait is retried. Any other waitpid error gives -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal also gives -1, the same as a program that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    // waitpid has no timeout, so WNOHANG is polled every 10 ms until the limit passes.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Killing the child and then waiting without WNOHANG reaps it, so no zombie outlives the call.
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

std::string CountingWrapper(const TempFolder& folder, const std::string& name,
                            const std::string& before) {
  const std::string starts = folder.File(name + ".started");
  // Each start appends one empty line, so the line count equals the start count. exec lets the
  // real program keep the shell's pid and arguments. The real path is looked up now, so the
  // wrapper must exist before its folder goes first on PATH, or it would exec itself.
  WriteFile(folder.File(name),
            "#!/bin/sh\necho >> '" + starts + "'\n" + (before.empty() ? "" : before + "\n") +
                "exec " + FindProgram(name) + " \"$@\"\n",
            0755);
  return starts;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  size_t start = 0;
  // With PATH "/usr/bin:/bin", the entries are [0,8) and then [9,13); start becomes 14 and the
  // loop stops. Empty entries such as "a::b" are skipped by the end > start test.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

int OpenDescriptorCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count - 1;  // the iterator's own descriptor
}

int ChildProcessCount() { return ChildProcessCount(getpid()); }

int ChildProcessCount(pid_t parent) {
  const std::string parentId = std::to_string(parent);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only all-digit names under /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ReadFile(entry.path().string() + "/stat");
    // pid (comm) state ppid ...: the command may hold blanks, so look after the last ")".
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == parentId) ++count;
  }
  return count;
}

}  // namespace zubtest
