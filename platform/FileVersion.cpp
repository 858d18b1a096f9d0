/*
 * Records a file's device, inode, size and nanosecond modification time from stat or fstat, and
 * compares two records to tell whether the file on disk has changed.
 */
#include "platform/FileVersion.h"

#include <sys/stat.h>

namespace {
FileVersion FromStat(const struct stat& st) {
  FileVersion version;
  version.exists = true;
  version.device = st.st_dev;
  version.inode = st.st_ino;
  version.size = st.st_size;
  version.modified = st.st_mtim;
  return version;
}
}  // namespace

bool FileVersion::operator==(const FileVersion& other) const {
  if (exists != other.exists) return false;
  // Two missing files are equal whatever their other fields hold.
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileVersion VersionOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? FromStat(st) : FileVersion{};
}

FileVersion VersionOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? FromStat(st) : FileVersion{};
}

bool OverwritesOtherWork(const FileVersion& known, const FileVersion& now) {
  // A file that is now missing gives false. A file that exists now while known recorded none gives
  // true.
  return now.exists && !(now == known);
}
