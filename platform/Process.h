#pragma once
// The one way this system starts another program. posix_spawnp with an argument vector, so no
// shell ever sees an argument; argv[0] is searched on PATH. Whatever the caller has set up, the
// child gets
//   - only its three standard handles, each the caller's descriptor, /dev/null or inherited;
//     every other descriptor is closed in the child;
//   - the default disposition of every signal and an empty signal mask (an ignored SIGPIPE or a
//     blocked SIGTERM of ours does not leak into it).
// A program that needs a private channel to its child uses a socket in a folder only the user
// can open, not an inherited descriptor.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"  // MakePipe, for the handles of a child

// Where one standard handle of a child comes from.
class ChildHandle {
public:
  static ChildHandle Null() { return ChildHandle(NUL_DEVICE); }
  static ChildHandle Inherit() { return ChildHandle(INHERIT); }
  // A descriptor of the caller, duplicated onto the handle (it stays open in the caller).
  static ChildHandle From(int fd) { return ChildHandle(fd); }

  int Fd() const { return fd; }
  bool IsNull() const { return fd == NUL_DEVICE; }
  bool IsInherited() const { return fd == INHERIT; }

private:
  enum { NUL_DEVICE = -1, INHERIT = -2 };
  explicit ChildHandle(int fd) : fd(fd) {}
  int fd;
};

struct SpawnOptions {
  ChildHandle in = ChildHandle::Null();
  ChildHandle out = ChildHandle::Null();
  ChildHandle err = ChildHandle::Null();
  std::string workingFolder;             // empty: ours
  std::vector<std::string> environment;  // "NAME=value" entries added to ours, replacing ours
};

// A running child, owned: the destructor kills it (SIGKILL) and reaps it, so no child outlives
// its owner and none stays a zombie.
class ChildProcess {
public:
  ChildProcess() = default;
  // Starts argv[0] with argv. Throws std::system_error whose text is "Cannot start <program>"
  // and the system's reason (an empty argv counts as EINVAL).
  explicit ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // -1 when there is no child (never started, or reaped).
  pid_t Pid() const { return pid; }
  bool IsRunning() const { return pid > 0; }

  // Waits for the child to end and reaps it: its exit status (0-255), or 128 + the number of
  // the signal that ended it. -1 when there is no child.
  int Wait();
  // As Wait, without waiting: none while the child still runs.
  std::optional<int> TryWait();
  // Sends a signal (SIGTERM asks a program to end); the child is reaped later.
  void Signal(int signal) const;
  // SIGKILL, then reaps it; nothing when there is no child.
  void Kill() noexcept;
  // Gives the child up without killing it: the caller reaps it.
  pid_t Release() noexcept;

private:
  pid_t pid = -1;
};

// Runs argv to its end with standard input from /dev/null, standard output collected in output
// (inherited without it) and standard error inherited. Returns the status as Wait does; throws
// std::system_error as ChildProcess does when the program cannot be started.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// The same with standard output to /dev/null and standard error collected in errors: what a
// program says when it refuses its work.
int RunProgramForErrors(const std::vector<std::string>& argv, std::string* errors);

// How one program of a pipeline ended.
struct ProgramEnd {
  int status = -1;     // as ChildProcess::Wait gives it
  std::string errors;  // what it wrote to standard error: the last bytes, up to the limit
};

// Runs the programs as one pipeline, each one's standard output into the next one's standard
// input; the first reads /dev/null, the last one's standard output is inherited. Waits for all
// of them, keeping of what each writes to standard error the last errorLimit bytes, where a
// program gives its reason. Throws std::system_error as ChildProcess does; the programs started
// by then are killed.
std::vector<ProgramEnd> RunPipeline(const std::vector<std::vector<std::string>>& programs, size_t errorLimit);
