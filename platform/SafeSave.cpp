#include "platform/SafeSave.h"

#include "platform/UniqueFd.h"
#include "util/Utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// A temporary file is "." + the target's name + this mark + 16 lowercase hex digits (a long name
// shortened, see TempPrefix): hidden, and a name that no person gives a backup, so only our own
// left-overs ever match.
const char* const kTempMark = ".zubsave-";
constexpr size_t kTempDigits = 16;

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

// The longest name the folder takes.
size_t NameMax(int folder) {
  const long max = fpathconf(folder, _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : 255;
}

// 16 hex digits of the 64-bit FNV-1a hash of name.
std::string HashDigits(const std::string& name) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char byte : name) hash = (hash ^ byte) * 0x100000001b3ull;
  char text[kTempDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// What every temporary name of the file name starts with; the random digits follow. A name too
// long to leave room for the mark and the digits within max gives only its start, cut between two
// letters, and the hash of the whole name after the mark: the next save of the same target still
// knows its own left-overs, and those of another long name with the same start are not its own.
// The two forms never match each other: before the last 16 digits, the short form has "-" after
// hex digits where the whole form has the mark.
std::string TempPrefix(const std::string& name, size_t max) {
  const std::string mark(kTempMark);
  if (1 + name.size() + mark.size() + kTempDigits <= max) return "." + name + mark;
  const size_t fixed = 1 + mark.size() + kTempDigits + 1 + kTempDigits;
  return "." + std::string(Utf8Prefix(name, max > fixed ? max - fixed : 0)) + mark + HashDigits(name) + "-";
}

bool IsTempName(const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = name + prefix.size();
  size_t n = 0;
  for (; digits[n] != '\0'; ++n)
    if (n == kTempDigits || !((digits[n] >= '0' && digits[n] <= '9') || (digits[n] >= 'a' && digits[n] <= 'f')))
      return false;
  return n == kTempDigits;
}

std::string RandomDigits() {
  static std::atomic<uint64_t> counter{0};
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
    value = (static_cast<uint64_t>(getpid()) << 40) ^ (static_cast<uint64_t>(time(nullptr)) << 20) ^ counter.fetch_add(1);
  char text[kTempDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The same file still goes by that name.
bool Named(int folder, const char* name, int fd) {
  struct stat byName, open;
  return fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
         byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// A save holds its temporary file's lock from before its first byte until the file is renamed
// or removed, so one whose lock can be taken was left by a save that was killed.
void RemoveLeftOvers(int folderFd, const std::string& prefix) {
  // A descriptor of its own: reading the folder moves its offset.
  const int own = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(own), closedir);
  if (!dir) {
    close(own);
    return;
  }
  const int folder = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsTempName(entry->d_name, prefix)) continue;
    const UniqueFd fd(openat(folder, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (fd && fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
        Named(folder, entry->d_name, fd.Get()))
      unlinkat(folder, entry->d_name, 0);
  }
}

}  // namespace

SafeSave::SafeSave(const std::string& path) : path(path) { Open(ResolveLink(path)); }

SafeSave::SafeSave(const std::string& path, const PathLinks& known, AtLink atLink)
    : path(path), known(known), atLink(atLink) {
  // Nothing is created anywhere before the way to the file is known to be the old one.
  links = LinksOf(Walked());
  const std::string change = LinkChange(known, links);
  if (!change.empty()) {
    RefuseLinks(change);
    return;
  }
  Open(TargetAlong(links));
}

std::string SafeSave::Walked() const { return atLink == AtLink::ReplaceEntry ? FolderOf(path) : path; }

std::string SafeSave::TargetAlong(const PathLinks& way) const {
  if (atLink == AtLink::ReplaceTarget) return way.file;
  return (way.file == "/" ? "" : way.file) + "/" + NameOf(path);
}

void SafeSave::Open(const std::string& file) {
  target = file;
  entry = NameOf(target);
  const std::string folderName = FolderOf(target);
  // O_PATH: a folder we may write but not list still takes the new file.
  folder.Reset(open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    Failed("Could not create a new file in '" + folderName + "'");
    return;
  }
  // A link put on the way between the look and the open: no file of ours goes into its folder.
  if (known && !StillLeadsHere()) {
    folder.Reset();
    return;
  }
  const std::string prefix = TempPrefix(entry, NameMax(folder.Get()));
  RemoveLeftOvers(folder.Get(), prefix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + RandomDigits();
    // 0600 from the start: nobody else can open the file while it is written.
    UniqueFd created(openat(folder.Get(), candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!created) {
      if (errno != EEXIST) {
        Failed("Could not create a new file in '" + folderName + "'");
        return;
      }
      continue;
    }
    // Locked before its first byte. Another save may have taken the new file for a left-over in
    // the moment before: it then holds the lock, or has removed the file already.
    if (flock(created.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    struct stat st;
    if (fstat(created.Get(), &st) == 0 && st.st_nlink == 0) continue;
    fd = std::move(created);
    name = std::move(candidate);
    return;
  }
  errno = EEXIST;
  Failed("Could not create a new file in '" + folderName + "'");
}

SafeSave::~SafeSave() {
  if (!name.empty() && folder) unlinkat(folder.Get(), name.c_str(), 0);
}

bool SafeSave::StillLeadsHere() {
  if (known) {
    PathLinks now = LinksOf(Walked());
    const std::string change = LinkChange(*known, now);
    if (!change.empty()) return RefuseLinks(change);
    // A known link gone since the save began: the path leads elsewhere, to be looked at anew.
    if (TargetAlong(now) != target) {
      targetChanged = true;
      errno = ESTALE;
      return Failed("'" + path + "' was changed by another program");
    }
    links = std::move(now);
  }
  // The folder the new file is in is still the one the name leads to.
  struct stat byName, held;
  if (::stat(FolderOf(target).c_str(), &byName) != 0 || fstat(folder.Get(), &held) != 0 ||
      byName.st_dev != held.st_dev || byName.st_ino != held.st_ino) {
    targetChanged = true;
    errno = ESTALE;
    return Failed("'" + FolderOf(target) + "' was replaced while the new file was written");
  }
  return true;
}

bool SafeSave::RefuseLinks(const std::string& change) {
  linksChanged = true;
  failure = change;
  errno = ELOOP;
  return false;
}

bool SafeSave::Commit(std::optional<mode_t> mode, const FileVersion* expected) {
  if (!fd || name.empty()) {
    errno = EBADF;
    return Failed("Could not write the new file of '" + target + "'");
  }
  // Only a regular file hands on its owner and mode: a link whose entry is replaced does not.
  struct stat old;
  const bool existed = fstatat(folder.Get(), entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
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
  // fsync reports what a close could (a full disk, a lost server); the descriptor, and with it
  // the lock, stays until the rename, so no other save takes the file for a left-over.
  const std::string temporary = FolderOf(target) + "/" + name;
  if (fchmod(fd.Get(), finalMode) != 0) return Failed("Could not set the mode of '" + temporary + "'");
  if (fsync(fd.Get()) != 0) return Failed("Could not write '" + temporary + "' to the disk");
  const FileVersion written = VersionOf(fd.Get());
  // Looked at as late as a rename allows: only a save in the moment between is lost unasked. The
  // rename itself replaces the name in the folder held open, and follows no link put there since.
  if (!StillLeadsHere()) return false;
  if (expected && !(VersionOf(target) == *expected)) {
    targetChanged = true;
    errno = ESTALE;
    return Failed("'" + target + "' was changed by another program");
  }
  if (renameat(folder.Get(), name.c_str(), folder.Get(), entry.c_str()) != 0)
    return Failed("Could not put '" + temporary + "' in the place of '" + target + "'");
  committed = written;
  name.clear();
  fd.Reset();
  // Make the rename itself durable.
  const UniqueFd listed(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listed) fsync(listed.Get());
  return true;
}

bool SafeSave::Failed(const std::string& step) {
  const int error = errno;
  failure = step + ": " + std::strerror(error);
  errno = error;
  return false;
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
  const std::string target = ResolveLink(path);
  struct stat file;
  const bool exists = ::lstat(target.c_str(), &file) == 0;
  std::string folder = target;
  for (;;) {
    folder = FolderOf(folder);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
      // In a sticky folder (like /tmp) only the owner of the file or of the folder may replace it.
      const uid_t self = geteuid();
      if (exists && (st.st_mode & S_ISVTX) && self != 0 && self != file.st_uid && self != st.st_uid) return EPERM;
      return 0;
    }
    if (errno != ENOENT) return errno;
    if (folder == "/" || folder == ".") return ENOENT;
  }
}
