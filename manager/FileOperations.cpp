/*
 * Holds path helpers, a rename that never overwrites, and a recursive folder listing.
 * RenameInFolder checks the new name with IsPlainFileName and builds the target from FolderOf and
 * JoinPath. ListFilesBelow walks folders depth first, remembering each folder by device and inode.
 */
#include "manager/FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "core/PathFunctions.h"

std::string MakeGroupName(const std::string& oldName, const std::string& pattern,
                          const std::string& replacement) {
  // Example: empty pattern, replacement "01 ", "a.mp3" gives "01 a.mp3"; pattern "an", replacement
  // "o" turns "banana" into "boana".
  if (pattern.empty()) return replacement + oldName;
  const size_t at = oldName.find(pattern);
  if (at == std::string::npos) return oldName;
  std::string name = oldName;
  name.replace(at, pattern.size(), replacement);
  return name;
}

bool IsPlainFileName(const std::string& name) {
  // The length-2 string holds both '/' and NUL; a plain literal would end at the NUL.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // "x/y/z" gives "x/y", "/a" gives "/", and "a" gives "".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

RenameResult RenameInFolder(const std::string& oldPath, const std::string& newName,
                            std::string& newPath) {
  if (!IsPlainFileName(newName)) return RenameResult::BadName;
  newPath = JoinPath(FolderOf(oldPath), newName);
  // RENAME_NOREPLACE makes checking for an existing name and renaming one step, so no file can
  // appear in between.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
    return RenameResult::Renamed;
  if (errno == EEXIST) return RenameResult::Exists;
  // Only EINVAL and ENOSYS, read as no support for the flag, fall back to link and unlink.
  if (errno != EINVAL && errno != ENOSYS) return RenameResult::Failed;
  // A file system without the no-replace rename: a second link cannot replace a file either.
  if (::link(oldPath.c_str(), newPath.c_str()) != 0)
    return errno == EEXIST ? RenameResult::Exists : RenameResult::Failed;
  // If the old name cannot be removed, the new link is dropped again so the file keeps a single
  // name.
  if (::unlink(oldPath.c_str()) != 0) {
    ::unlink(newPath.c_str());
    return RenameResult::Failed;
  }
  return RenameResult::Renamed;
}

namespace {

void ListFolder(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited,
                std::vector<ListedEntry>& out) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    // An unopenable folder becomes an entry marked unreadable instead of ending the walk.
    out.push_back({folder, true});
    return;
  }
  struct stat self;
  // A folder already visited, or one whose identity cannot be read, is skipped without an entry.
  if (::fstat(fd, &self) != 0 || !visited.emplace(self.st_dev, self.st_ino).second) {
    ::closedir(dir);
    return;
  }
  std::vector<std::string> files, folders;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    struct stat info;
    // The stat follows symbolic links, so a link is listed as what it points to; a dangling link
    // fails and is skipped.
    if (::fstatat(fd, entry->d_name, &info, 0) != 0) continue;  // a broken link
    if (S_ISDIR(info.st_mode))
      folders.emplace_back(entry->d_name);
    else if (S_ISREG(info.st_mode))
      files.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : files) out.push_back({JoinPath(folder, name), false});
  // Subfolders come after all of this folder's files, each one walked in full before the next.
  for (const std::string& name : folders) ListFolder(JoinPath(folder, name), visited, out);
}

}  // namespace

std::vector<ListedEntry> ListFilesBelow(const std::string& folder) {
  std::set<std::pair<dev_t, ino_t>> visited;
  std::vector<ListedEntry> out;
  ListFolder(folder, visited, out);
  return out;
}
