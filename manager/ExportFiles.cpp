/*
 * Copies the files of an export, names them, explains failures and writes a database copy for the
 * export folder. CopyExportFile opens the source as a regular file, streams it into a SafeSave
 * beside the target and commits only after the whole file was written, so a failed copy leaves the
 * target entry as it was. Its why text and WhyNotOpened give the reasons that FileProblemLines
 * then joins into one message. BuildDatabaseCopy loads the open database, rebinds it to the copy's
 * path and rescans only the export folder before saving.
 */
#include "manager/ExportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mp3DataBase.h"
#include "manager/FileOperations.h"
#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"

std::string ExportTargetName(const std::string& path, long sequence, long count, bool numbered) {
  const std::string::size_type slash = path.rfind('/');
  // Only the part after the last slash is kept.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!numbered) return name;
  // The padding width is the digit count of count: count 120 with sequence 7 gives "007_song.mp3";
  // count below 1 counts as 1.
  const int width = static_cast<int>(std::to_string(count < 1 ? 1 : count).size());
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%0*ld_", width, sequence);
  return prefix + name;
}

bool EntryIsFile(const std::string& path, const std::string& file) {
  struct stat entry, real;
  // lstat on path makes a symbolic link its own entry; stat on file follows links to the real
  // file.
  return ::lstat(path.c_str(), &entry) == 0 && ::stat(file.c_str(), &real) == 0 && entry.st_dev == real.st_dev &&
         entry.st_ino == real.st_ino;
}

bool CopyExportFile(const std::string& source, const std::string& target, const PathLinks& folderLinks,
                    std::string* why) {
  // why may be null; the reasons then go into a local string.
  std::string ignored;
  if (!why) why = &ignored;
  why->clear();
  // A name without its folder would be a file of the working folder.
  if (FolderOf(target).empty()) {
    *why = "it has no target folder";
    return false;
  }
  // The file is there already (exported into its own folder): nothing to copy.
  if (EntryIsFile(target, source)) return true;
  const RegularFile in = OpenRegularFile(source);
  if (!in.fd) {
    *why = WhyNotOpened(in);
    return false;
  }
  SafeSave temp(target, folderLinks, SafeSave::AtLink::ReplaceEntry);
  // A link on the folder's way is named as the save names it.
  const auto cannotWrite = [&] {
    *why = temp.LinksChanged() ? temp.Failure()
                               : std::string("it cannot be written to the target folder: ") + std::strerror(errno);
    return false;
  };
  if (!temp.IsOpen()) return cannotWrite();
  // Copies in 1 MiB blocks.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = read(in.fd.Get(), buffer.data(), buffer.size());
    // An interrupted read is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("it cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(temp.Fd(), buffer.data(), static_cast<size_t>(n))) return cannotWrite();
  }
  return temp.Commit() || cannotWrite();
}

std::string WhyNotOpened(const RegularFile& file) {
  // A missing file gets its own wording; any other open error gives strerror.
  if (file.error == ENOENT) return "it no longer exists";
  if (file.error != 0) return std::string("it cannot be read: ") + std::strerror(file.error);
  // With no error the file opened but was not regular; the reason names its type.
  switch (file.type) {
    case S_IFIFO:
      return "it is a FIFO, not a regular file";
    case S_IFDIR:
      return "it is a folder, not a regular file";
    case S_IFCHR:
    case S_IFBLK:
      return "it is a device, not a regular file";
    case S_IFSOCK:
      return "it is a socket, not a regular file";
    default:
      return "it is not a regular file";
  }
}

std::string FileProblemLines(const std::vector<FileProblem>& problems) {
  // Enough to see what went wrong; a box with a thousand lines shows nothing.
  constexpr size_t kShown = 20;
  std::string lines;
  for (size_t i = 0; i < problems.size() && i < kShown; ++i)
    lines += "'" + problems[i].path + "': " + problems[i].why + "\n";
  // With 25 problems the text has 20 lines and then "and 5 more.".
  if (problems.size() > kShown) lines += "and " + std::to_string(problems.size() - kShown) + " more.\n";
  return lines;
}

void BuildDatabaseCopy(const std::string& source, const std::string& copyPath, const std::string& folder,
                       const PathLinks& folderLinks) {
  // Both the export folder and the copy's folder are required.
  if (folder.empty() || FolderOf(copyPath).empty())
    throw Exception("The database copy '" + copyPath + "' has no directory to go to.");
  // The copy must not replace the open database's own file.
  if (EntryIsFile(copyPath, source))
    throw Exception("The database copy would replace the open database '" + source + "' itself.");
  mp3DataBase copy(source);
  copy.Load();
  // Bound to the new file from here on: its paths are stored relative to it.
  copy.path = copyPath;
  // The export folder becomes the only search path, so Rescan finds just the exported files.
  copy.searchPaths->Clear();
  copy.searchPaths->Insert(std::make_unique<std::string>(folder));
  copy.Rescan(false);
  // Unassigned tags are dropped.
  copy.unassignedTags.Clear();
  copy.SaveInto(folderLinks);
}
