#include "platform/SafeSave.h"

#include "platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kTempMark = ".tmp";

// A link to the file is kept: the new file replaces the file the link points to.
std::string ResolveLink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;  // a dangling link: replaced like a missing file
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode open() gives a new file: 0666 less the umask, read without changing it (umask()
// would race with other threads creating files).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// A temporary file of a save whose process is gone and whose lock nobody holds: left by a
// save that was killed. A live save holds its file's lock, and its process exists.
bool IsLeftOver(int folder, const char* name, const char* suffix) {
  char* end = nullptr;
  const long pid = std::strtol(suffix, &end, 10);
  if (end == suffix || *end != '-' || pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
  const UniqueFd fd(openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  return fd && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

void RemoveLeftOvers(const std::string& target) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(FolderOf(target).c_str()), closedir);
  if (!dir) return;
  const std::string prefix = NameOf(target) + kTempMark;
  while (const dirent* entry = readdir(dir.get())) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (IsLeftOver(dirfd(dir.get()), entry->d_name, entry->d_name + prefix.size()))
      unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
}

}  // namespace

SafeSave::SafeSave(const std::string& path) : target(ResolveLink(path)) {
  RemoveLeftOvers(target);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate =
        target + kTempMark + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // 0600 from the start: nobody else can open the file while it is written.
    fd.Reset(open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) {
      flock(fd.Get(), LOCK_EX);  // in use: no other save takes it for a left-over
      name = std::move(candidate);
      return;
    }
    if (errno != EEXIST) return;
  }
}

SafeSave::~SafeSave() {
  if (!name.empty()) unlink(name.c_str());
}

bool SafeSave::Commit(std::optional<mode_t> mode) {
  if (!fd || name.empty()) {
    errno = EBADF;
    return false;
  }
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed) {
    // Keep who may read the file: a database shared with zubStation through its group stays
    // readable. Without the right to give the owner away, the group alone may still be kept.
    struct stat self;
    if (fstat(fd.Get(), &self) == 0 && (self.st_uid != old.st_uid || self.st_gid != old.st_gid) &&
        fchown(fd.Get(), old.st_uid, old.st_gid) != 0 && self.st_gid != old.st_gid &&
        fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither is allowed: the file is still ours, with the mode below.
    }
  }
  // After the owner: changing the owner may clear mode bits.
  const mode_t finalMode = mode ? *mode : existed ? (old.st_mode & 07777) : NewFileMode();
  if (fchmod(fd.Get(), finalMode) != 0 || fsync(fd.Get()) != 0) return false;
  // Closed by hand: a failed close can mean lost data.
  if (close(fd.Release()) != 0) return false;
  if (std::rename(name.c_str(), target.c_str()) != 0) return false;
  name.clear();
  // Make the rename itself durable.
  const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool MakeFolders(const std::string& path, mode_t leaf) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), 0755)) return false;
  return ::mkdir(path.c_str(), leaf) == 0 || errno == EEXIST;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, mode_t folderMode) {
  if (!MakeFolders(FolderOf(path), folderMode)) return false;
  SafeSave file(path);
  return file.IsOpen() && WriteAll(file.Fd(), bytes.data(), bytes.size()) && file.Commit(mode);
}

int CheckCanReplace(const std::string& path) {
  std::string folder = path;
  for (;;) {
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;
    if (folder == "/" || folder == ".") return ENOENT;
  }
}
