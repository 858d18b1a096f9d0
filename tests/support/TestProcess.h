#pragma once
// Small helpers for tests that need outside programs and scratch folders. No shell is used:
// programs start from argument vectors.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zubtest {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path; }
  std::string File(const std::string& name) const { return path + "/" + name; }

private:
  std::string path;
};

// Starts a program (searched on PATH). stdin is /dev/null; stdout and stderr go to the given
// file (or /dev/null when empty). Returns the pid, or -1.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& outputFile = "");
// Runs a program to its end; returns its exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args, const std::string& outputFile = "");

// Reads or writes a whole file; Read gives "" when it cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data);

// The number of open descriptors of this process.
int OpenDescriptorCount();
// The number of children of this process that exist (running or not yet reaped).
int ChildProcessCount();

}  // namespace zubtest
