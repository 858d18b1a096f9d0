/*
 * Writes files through a temporary file from SafeSaveFile, which is committed only after every
 * byte is written, synced and closed. Missing parent folders are created first.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Exception.h"
#include "core/SafeSave.h"

namespace {

// write may take fewer bytes than asked, so this loops until all are written, retrying on EINTR; a
// zero or failed write gives false.
bool WriteWhole(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool MakeFolders(const std::string& path, mode_t leaf) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.find_last_of('/');
  // Parents are made first, with 0755: for "a/b/c" with leaf 0700, "a" and "a/b" get 0755 and only
  // "a/b/c" gets 0700. An existing path that is not a folder gives false.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), 0755)) return false;
  // EEXIST is accepted because another process may create the folder between the stat and this
  // mkdir.
  return ::mkdir(path.c_str(), leaf) == 0 || errno == EEXIST;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, mode_t folderMode) {
  const size_t slash = path.find_last_of('/');
  // "x.txt" gives ".", "/x" gives "/", and "d/x" gives "d".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (!MakeFolders(folder, folderMode)) return false;

  struct stat old;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  try {
    SafeSaveFile file(path);
    const int fd = ::open(file.GetName().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    // The owner or group is changed only when the old file's differs from ours; if both fchown
    // calls fail, the write still goes on.
    if (ok && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
      // Keep the group that may read the file; where that is not allowed the mode still holds.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      }
    }
    ok = ok && WriteWhole(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is never leaked; its failure
    // also fails the save.
    ok = (::close(fd) == 0) && ok;
    if (!ok) return false;
    file.Commit();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
