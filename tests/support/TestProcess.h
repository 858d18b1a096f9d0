#pragma once
// Small helpers for tests that run outside programs or watch this process. No shell is used:
// programs start from argument vectors.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace zubtest {

// Starts a program (searched on PATH). stdin is /dev/null; stdout and stderr go to the given
// file (or /dev/null when empty). Returns the pid, or -1.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& outputFile = "");
// Runs a program to its end; returns its exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args, const std::string& outputFile = "");
// Waits for a child to end; returns its exit status, or -1 when a signal ended it or it did not
// end within the limit (it is then killed). The child is reaped either way.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit);

// The full path of a program found on PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

// Puts a stand-in for the program `name` into folder (to go first on PATH): it appends a line to
// the returned file at each start, runs `before` (shell text, e.g. "sleep 1"), then the real one.
std::string CountingWrapper(const TempFolder& folder, const std::string& name,
                            const std::string& before = "");

// The number of open descriptors of this process.
int OpenDescriptorCount();
// The number of children of this process (or of parent) that exist (running or not yet reaped).
int ChildProcessCount();
int ChildProcessCount(pid_t parent);

}  // namespace zubtest
