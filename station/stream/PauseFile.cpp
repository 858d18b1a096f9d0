/*
 * Locates the program's pause file and copies it into a service folder through a temporary name.
 */
#include "station/stream/PauseFile.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string FindPauseFile(const std::string& programPath) {
  const fs::path programFolder = fs::path(programPath).parent_path();
  // For programPath /usr/bin/zubStation the candidates are in /usr/bin and then in
  // /usr/share/zubStation. The error_code overload makes an unreadable path count as absent
  // instead of throwing.
  for (const fs::path& candidate : {programFolder / PAUSE_FILE_NAME,
                                    programFolder.parent_path() / "share" / "zubStation" / PAUSE_FILE_NAME}) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::string();
}

bool InstallPauseFile(const std::string& programPath, const std::string& folder) {
  const std::string source = FindPauseFile(programPath);
  if (source.empty()) return false;
  const fs::path target = fs::path(folder) / PAUSE_FILE_NAME;
  // The copy goes to a ".part" name in the same folder and is then renamed. The target is
  // therefore replaced by a whole copy or not at all, and on any error the partial copy is
  // removed.
  const fs::path partial = fs::path(folder) / (std::string(PAUSE_FILE_NAME) + ".part");
  std::error_code error;
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}
