#include "manager/ExportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/mp3DataBase.h"
#include "manager/FileOperations.h"
#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"

std::string ExportTargetName(const std::string& path, long sequence, long count, bool numbered) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!numbered) return name;
  const int width = static_cast<int>(std::to_string(count < 1 ? 1 : count).size());
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%0*ld_", width, sequence);
  return prefix + name;
}

bool EntryIsFile(const std::string& path, const std::string& file) {
  struct stat entry, real;
  return ::lstat(path.c_str(), &entry) == 0 && ::stat(file.c_str(), &real) == 0 && entry.st_dev == real.st_dev &&
         entry.st_ino == real.st_ino;
}

bool CopyExportFile(const std::string& source, const std::string& target) {
  // A name without its folder would be a file of the working folder.
  if (FolderOf(target).empty()) return false;
  // The file is there already (exported into its own folder): nothing to copy.
  if (EntryIsFile(target, source)) return true;
  const UniqueFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  SafeSave temp(target, SafeSave::AtLink::ReplaceEntry);
  if (!temp.IsOpen()) return false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = read(in.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(temp.Fd(), buffer.data(), static_cast<size_t>(n))) return false;
  }
  return temp.Commit();
}

void BuildDatabaseCopy(const std::string& source, const std::string& copyPath, const std::string& folder) {
  if (folder.empty() || FolderOf(copyPath).empty())
    throw Exception("The database copy '" + copyPath + "' has no directory to go to.");
  if (EntryIsFile(copyPath, source))
    throw Exception("The database copy would replace the open database '" + source + "' itself.");
  mp3DataBase copy(source);
  copy.Load();
  // Bound to the new file from here on: its paths are stored relative to it.
  copy.path = copyPath;
  copy.searchPaths->Clear();
  copy.searchPaths->Insert(std::make_unique<std::string>(folder));
  copy.Rescan(false);
  copy.unassignedTags.Clear();
  copy.Save(SafeSave::AtLink::ReplaceEntry);
}
