#include "core/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/Exception.h"

namespace {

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

}  // namespace

SafeSaveFile::SafeSaveFile(const std::string& path) : target(ResolveLink(path)), shownTarget(path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate =
        target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // Ours alone (O_EXCL); the usual mode narrowed by the umask, or the target's own.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat old;
      if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
      close(fd);
      name = std::move(candidate);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw Exception(ERR_FILE_OPEN, "File: " + shownTarget);
}

SafeSaveFile::~SafeSaveFile() {
  if (!name.empty()) unlink(name.c_str());
}

void SafeSaveFile::Commit() {
  if (std::rename(name.c_str(), target.c_str()) != 0)
    throw Exception(ERR_FILE_WRITE, "File: " + shownTarget);
  name.clear();
  // Make the rename itself durable.
  const std::string::size_type slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}
