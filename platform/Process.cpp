/*
 * Starts programs with posix_spawnp, giving each child its three standard handles, a working
 * folder, default signals and a merged environment. ChildProcess owns the pid, and dropping it
 * kills and reaps the child. RunProgram and RunProgramForErrors pipe one handle, read it to end of
 * file and then wait. RunPipeline chains the children through pipes, drains every standard error
 * pipe with poll so no child stalls on a full one, and then waits for each child in order.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/UniqueFd.h"
#include "util/ScopeGuard.h"

extern char** environ;

namespace {

// An inherited handle adds no action, so the child keeps that descriptor number as the caller has
// it. /dev/null opens read-only for input and write-only for output and error.
void AddHandle(posix_spawn_file_actions_t* actions, const ChildHandle& handle, int target) {
  if (handle.IsInherited()) return;
  if (handle.IsNull())
    posix_spawn_file_actions_addopen(actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(actions, handle.Fd(), target);
}

// Compares names up to and including "=": our "PATH=/bin" is dropped when options.environment has
// an entry starting "PATH=". An entry without "=" is compared whole, as a prefix.
bool Overridden(const std::vector<std::string>& environment, const char* entry) {
  const char* equals = std::strchr(entry, '=');
  const size_t nameLength = equals ? static_cast<size_t>(equals - entry) + 1 : std::strlen(entry);
  for (const std::string& e : environment)
    if (e.compare(0, nameLength, entry, nameLength) == 0) return true;
  return false;
}

// A normal exit gives its status, and a signal gives 128 plus its number: SIGKILL (9) gives 137.
// Anything else gives -1.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "Cannot start a program without a name");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Runs on every exit, the throw below included, so both spawn objects are always destroyed.
  const ScopeGuard release([&] {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  });
  AddHandle(&actions, options.in, 0);
  AddHandle(&actions, options.out, 1);
  AddHandle(&actions, options.err, 2);
  if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  // Only the standard handles reach the child, whatever else the process has open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Both flags are needed for the default dispositions and the empty mask to be applied in the
  // child.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> env;
  for (const std::string& e : options.environment) env.push_back(const_cast<char*>(e.c_str()));
  // The caller's entries come first, followed by every inherited entry whose name they do not set.
  for (char** e = environ; *e != nullptr; ++e)
    if (!Overridden(options.environment, *e)) env.push_back(*e);
  env.push_back(nullptr);

  const int result = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
  if (result != 0) {
    pid = -1;
    throw std::system_error(result, std::generic_category(), "Cannot start " + argv[0]);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid(std::exchange(other.pid, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held before is killed and reaped before the other's pid is taken.
    Kill();
    pid = std::exchange(other.pid, -1);
  }
  return *this;
}

int ChildProcess::Wait() {
  if (pid <= 0) return -1;
  int status = 0;
  // An interrupted wait is retried. Any other failure forgets the child and returns -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      pid = -1;
      return -1;
    }
  }
  pid = -1;
  return StatusOf(status);
}

std::optional<int> ChildProcess::TryWait() {
  // With no child, -1 comes back as a value rather than nullopt, so a polling caller stops
  // polling.
  if (pid <= 0) return -1;
  int status = 0;
  const pid_t done = ::waitpid(pid, &status, WNOHANG);
  if (done == 0) return std::nullopt;
  pid = -1;
  return done < 0 ? -1 : StatusOf(status);
}

void ChildProcess::Signal(int signal) const {
  if (pid > 0) ::kill(pid, signal);
}

void ChildProcess::Kill() noexcept {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);  // a child that has ended already is a zombie until reaped: same pid
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

pid_t ChildProcess::Release() noexcept { return std::exchange(pid, -1); }

namespace {

// Runs argv to its end with the handle `collected` of options read from a pipe into text.
int RunCollecting(const std::vector<std::string>& argv, SpawnOptions options, ChildHandle SpawnOptions::*collected,
                  std::string* text) {
  Pipe pipe = MakePipe();
  options.*collected = ChildHandle::From(pipe.write.Get());
  ChildProcess child(argv, options);
  pipe.write.Reset();  // the child holds the only writing end now: its exit ends the reads
  char buffer[4096];
  // Reads to end of file, retrying after a signal. A read error also stops the reading, and the
  // child is still waited for.
  for (;;) {
    const ssize_t n = ::read(pipe.read.Get(), buffer, sizeof buffer);
    if (n > 0)
      text->append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  return child.Wait();
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  SpawnOptions options;
  options.out = ChildHandle::Inherit();
  options.err = ChildHandle::Inherit();
  // With output, the same options go to RunCollecting, which replaces out with the pipe's write
  // end.
  if (!output) return ChildProcess(argv, options).Wait();
  return RunCollecting(argv, options, &SpawnOptions::out, output);
}

int RunProgramForErrors(const std::vector<std::string>& argv, std::string* errors) {
  return RunCollecting(argv, SpawnOptions(), &SpawnOptions::err, errors);
}

std::vector<ProgramEnd> RunPipeline(const std::vector<std::vector<std::string>>& programs, size_t errorLimit) {
  std::vector<ChildProcess> children;
  std::vector<pollfd> errorPipes;
  std::vector<UniqueFd> errorReads;
  UniqueFd input;  // the previous program's output
  // Each program reads the previous one's pipe, writes a new pipe unless it is last, and gets its
  // own error pipe. When a spawn throws, the children already started are killed by their
  // destructors.
  for (size_t i = 0; i < programs.size(); ++i) {
    SpawnOptions options;
    if (input) options.in = ChildHandle::From(input.Get());
    Pipe output;
    if (i + 1 < programs.size()) {
      output = MakePipe();
      options.out = ChildHandle::From(output.write.Get());
    } else {
      options.out = ChildHandle::Inherit();
    }
    Pipe errors = MakePipe();
    options.err = ChildHandle::From(errors.write.Get());
    children.emplace_back(programs[i], options);
    // The children hold the only other ends now: a program's end ends its reader's input.
    input = std::move(output.read);
    errorPipes.push_back({errors.read.Get(), POLLIN, 0});
    errorReads.push_back(std::move(errors.read));
  }
  input.Reset();

  std::vector<ProgramEnd> ends(programs.size());
  // Counts the error pipes not yet at end of file. poll waits on them with no time limit.
  size_t open = errorPipes.size();
  char buffer[4096];
  while (open > 0) {
    if (::poll(errorPipes.data(), errorPipes.size(), -1) < 0) {
      if (errno == EINTR) continue;
      errorReads.clear();  // unread, a full pipe would hold its writer for good
      break;
    }
    for (size_t i = 0; i < errorPipes.size(); ++i) {
      if (errorPipes[i].fd < 0 || errorPipes[i].revents == 0) continue;
      const ssize_t n = ::read(errorPipes[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        errorPipes[i].fd = -1;  // poll passes over it from now on
        errorReads[i].Reset();
        --open;
        continue;
      }
      std::string& text = ends[i].errors;
      text.append(buffer, static_cast<size_t>(n));
      // Trimming waits until the text passes twice the limit plus one buffer, so erasing stays
      // rare. With a limit of 1000, the text is cut to its last 1000 bytes once it reaches 6097.
      if (text.size() > 2 * errorLimit + sizeof buffer) text.erase(0, text.size() - errorLimit);
    }
  }
  // Waiting starts only once every error pipe has reached end of file. The final trim keeps
  // exactly errorLimit bytes.
  for (size_t i = 0; i < children.size(); ++i) {
    ends[i].status = children[i].Wait();
    if (ends[i].errors.size() > errorLimit) ends[i].errors.erase(0, ends[i].errors.size() - errorLimit);
  }
  return ends;
}
