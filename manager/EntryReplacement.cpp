#include "manager/EntryReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/PathFunctions.h"
#include "manager/FileOperations.h"

EntryReplacement::EntryReplacement(const std::string& path) : target(path) {
  const std::string prefix =
      JoinPath(FolderOf(target), "." + FileNameOf(target) + ".zubManager-" + std::to_string(::getpid()) + "-");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(attempt);
    // O_EXCL never follows a link: the file is always a new one of ours.
    fd.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd) {
      temporary = std::move(candidate);
      return;
    }
    if (errno != EEXIST) return;
  }
}

EntryReplacement::~EntryReplacement() {
  if (!temporary.empty()) ::unlink(temporary.c_str());
}

bool EntryReplacement::Commit() {
  if (!fd || temporary.empty()) {
    errno = EBADF;
    return false;
  }
  if (::fsync(fd.Get()) != 0) return false;
  // Closed by hand: a failed close can mean lost data.
  if (::close(fd.Release()) != 0) return false;
  // rename replaces the entry itself, never what a link there points to.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return false;
  temporary.clear();
  const std::string folder = FolderOf(target);
  const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
  return true;
}

bool EntryIsFile(const std::string& path, const std::string& file) {
  struct stat entry, real;
  return ::lstat(path.c_str(), &entry) == 0 && ::stat(file.c_str(), &real) == 0 && entry.st_dev == real.st_dev &&
         entry.st_ino == real.st_ino;
}
