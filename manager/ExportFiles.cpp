#include "manager/ExportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"
#include "core/mp3DataBase.h"

std::string ExportTargetName(const std::string& path, long sequence, long count, bool numbered) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!numbered) return name;
  const int width = static_cast<int>(std::to_string(count < 1 ? 1 : count).size());
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%0*ld_", width, sequence);
  return prefix + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool CopyExportFile(const std::string& source, const std::string& target) {
  // Copying a file onto itself would empty it.
  if (SameFile(source, target)) return true;
  const UniqueFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  SafeSave temp(target);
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
  if (SameFile(source, copyPath))
    throw Exception("The database copy would replace the open database '" + source + "' itself.");
  mp3DataBase copy(source);
  copy.Load();
  // Bound to the new file from here on: its paths are stored relative to it.
  copy.path = copyPath;
  copy.searchPaths->Clear();
  copy.searchPaths->Insert(std::make_unique<std::string>(folder));
  copy.Rescan(false);
  copy.unassignedTags.Clear();
  copy.Save();
}
