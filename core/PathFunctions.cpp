/*
 * Converts between absolute paths and the forms stored relative to a database file's folder. Both
 * directions split paths into their non-empty '/' components and compare whole components. Both
 * find the folder through BaseFolder, so a relative database path is resolved against the current
 * folder each way. ConvertStoredSeparator turns a writer's own separator into '/'.
 */
#include "core/PathFunctions.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// The non-empty components of a path, in order.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The <= also takes the piece after the last slash. Doubled or trailing slashes give empty
  // pieces, which are skipped, so "/a//b/" gives {"a","b"}.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The folder part of a database file's path; a relative path counts from the current folder.
bool BaseFolder(const std::string& baseFile, std::string& folder) {
  std::string base = baseFile;
  if (!base.empty() && base[0] != '/') {
    std::error_code error;
    base = std::filesystem::absolute(base, error).lexically_normal().string();
    if (error) return false;
  }
  // "/music/db.x" gives "/music". "/db.x" gives the empty folder, which has no components and
  // stands for the root.
  const std::size_t slash = base.rfind('/');
  if (base.empty() || slash == std::string::npos) return false;
  folder = base.substr(0, slash);
  return true;
}

bool IsWindowsWholePath(const std::string& text, char separator) {
  return (text.size() >= 2 && text[1] == ':') ||
         (text.size() >= 2 && text[0] == separator && text[1] == separator);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size() - skip);
  joined = folder;
  // Safe because the empty folder returned earlier.
  if (joined.back() != '/') joined += '/';
  joined.append(name, skip, std::string::npos);
  return joined;
}

bool MakeRelativePath(const std::string& baseFile, const std::string& path, std::string& out) {
  std::string folder;
  if (path.empty() || path[0] != '/' || !BaseFolder(baseFile, folder)) return false;
  const auto from = Components(folder);
  const auto to = Components(path);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  // Identical components mean the path is the database file's folder itself.
  if (common == from.size() && common == to.size()) {
    out = ".";
    return true;
  }
  std::string result;
  // For example, folder /m/a and path /m/b/c share one component, giving "../b/c".
  for (std::size_t i = common; i < from.size(); ++i) result += "../";
  for (std::size_t i = common; i < to.size(); ++i) {
    if (i > common) result += '/';
    result += to[i];
  }
  // A name that would read as a whole Windows path ("a:b", two backslashes) keeps its folder
  // through "./".
  if (common == from.size() && IsWindowsWholePath(result, '\\')) result.insert(0, "./");
  out = std::move(result);
  return true;
}

bool MakeAbsolutePath(const std::string& baseFile, const std::string& text, std::string& out) {
  std::string folder;
  if (text.empty() || !BaseFolder(baseFile, folder)) return false;
  // A path that is already whole is returned without using the folder's components.
  if (text[0] == '/' || IsWindowsWholePath(text, '\\')) {
    out = text;
    return true;
  }
  auto parts = Components(folder);
  std::string_view rest(text);
  if (rest == ".") {
    rest = std::string_view();
  } else if (rest.substr(0, 2) == "./") {
    rest.remove_prefix(2);
  } else {
    // only complete "../" groups climb; a name beginning with dots stays whole
    while (rest.substr(0, 3) == "../") {
      // Climbing past the root fails and leaves out untouched.
      if (parts.empty()) return false;
      parts.pop_back();
      rest.remove_prefix(3);
    }
  }
  std::string result;
  for (const auto& part : parts) {
    result += '/';
    result += part;
  }
  // Base /m/db.x with text "../x" pops "m" and leaves no parts, so the root "/" is used and
  // JoinPath gives "/x".
  if (result.empty()) result = "/";
  if (!rest.empty()) result = JoinPath(result, std::string(rest));
  out = std::move(result);
  return true;
}

std::string ConvertStoredSeparator(const std::string& stored, unsigned char separator) {
  const char sep = static_cast<char>(separator);
  // With separator '\\', "a\\b" becomes "a/b", while "c:\\x" or "\\\\srv\\x" stays as stored.
  if (sep == '/' || IsWindowsWholePath(stored, sep)) return stored;
  std::string converted(stored);
  for (char& c : converted)
    if (c == sep) c = '/';
  return converted;
}
