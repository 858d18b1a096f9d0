/*
 * Walks a path one name at a time, recording each symbolic link met (its place, text and owner)
 * and splicing the link's text in front of the names still to walk. LinksOfOpened keeps a walk
 * only when its end is the open file. LinkChange compares a fresh walk with a remembered one.
 */
#include "platform/PathLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace {

// The kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

// Empty names from leading, doubled or trailing slashes are dropped: "/a//b/" gives a and b.
// Whether the path is absolute is tracked by the caller.
std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) names.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

std::string Joined(bool absolute, const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() && !absolute ? "" : "/") + name;
  return path.empty() ? (absolute ? "/" : ".") : path;
}

// A read that fills the whole buffer may have been cut short, so the buffer is doubled until the
// text fits with room to spare.
bool ReadLink(const std::string& path, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

PathLinks LinksOf(const std::string& path) {
  PathLinks result;
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> done;  // the names walked so far; none of them a link
  std::deque<std::string> rest = NamesOf(path);
  bool lookingUp = true;  // false from a missing folder on: the rest is taken as written
  while (!rest.empty()) {
    std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == ".") continue;
    // ".." is applied to the names walked so far, not looked up. A relative path keeps a leading
    // "..", and at the root of an absolute path it is dropped.
    if (name == "..") {
      // No link is left in done, so its last name's parent is the folder before it.
      if (!done.empty() && done.back() != "..")
        done.pop_back();
      else if (!absolute)
        done.push_back(name);
      continue;
    }
    done.push_back(std::move(name));
    if (!lookingUp) continue;
    const std::string here = Joined(absolute, done);
    struct stat st;
    std::string text;
    // A missing name or an unreadable link stops lookups, and every later name is appended as
    // written.
    if (lstat(here.c_str(), &st) != 0 || (S_ISLNK(st.st_mode) && !ReadLink(here, text))) {
      lookingUp = false;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    result.links.push_back({here, text, st.st_uid});
    if (result.links.size() > static_cast<size_t>(kMaxLinks)) {
      lookingUp = false;
      continue;
    }
    // The link's name gives way to its text. An absolute text restarts from the root, and a
    // relative one is read from the link's folder: with a and b walked and b holding "../c", a
    // stays and then "..", c are walked.
    done.pop_back();
    if (!text.empty() && text[0] == '/') {
      absolute = true;
      done.clear();
    }
    std::deque<std::string> names = NamesOf(text);
    rest.insert(rest.begin(), names.begin(), names.end());
  }
  result.file = Joined(absolute, done);
  return result;
}

// Device and inode of the walked end, not followed, must match the descriptor. On a mismatch or a
// failed stat the file is kept and every link is dropped.
PathLinks LinksOfOpened(PathLinks walked, int fd) {
  struct stat byName, open;
  if (lstat(walked.file.c_str(), &byName) == 0 && fstat(fd, &open) == 0 && byName.st_dev == open.st_dev &&
      byName.st_ino == open.st_ino)
    return walked;
  walked.links.clear();
  return walked;
}

std::string LinkChange(const PathLinks& known, const PathLinks& now) {
  const uid_t self = geteuid();
  for (const PathLink& link : now.links) {
    // A link not in known as the same place and text is reported as pointing elsewhere when its
    // place was known, and as new otherwise.
    if (std::find(known.links.begin(), known.links.end(), link) == known.links.end()) {
      const auto before = std::find_if(known.links.begin(), known.links.end(),
                                       [&](const PathLink& k) { return k.link == link.link; });
      if (before != known.links.end())
        return "The symbolic link '" + link.link + "' now points to '" + link.text + "', not to '" + before->text +
               "' as when the file was opened, chosen or saved here.";
      return "'" + link.link + "' is now a symbolic link to '" + link.text +
             "', which it was not when the file was opened, chosen or saved here.";
    }
    if (link.owner != self && link.owner != 0)
      return "'" + link.link + "' is a symbolic link to '" + link.text + "' that another user made.";
  }
  return std::string();
}
