/*
 * Keeps a program's settings as two wxFileConfig objects, one for the user's file and one for the
 * machine's, each loaded from the file's raw bytes when Settings is built. Reads look in the user
 * scope before the machine scope; writes and deletions change one scope in memory and mark it
 * dirty. Flush, which the destructor also runs, saves each dirty scope whole through
 * WriteFileAtomically and narrows the file's mode when any entry name holds a password. A scope
 * whose file exists but could not be read is never written, so its values are not lost.
 */
#include "platform/Settings.h"

#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const PROGRAM_FOLDER = "Quillomere";

// The files are bytes, UTF-8 by convention, and are never decoded: each byte is one character
// of wxFileConfig's text (Latin-1) and goes back as the same byte, so a value that is not UTF-8
// neither vanishes nor takes the rest of the file with it.
wxString W(const std::string& s) { return wxString(s.data(), wxConvISO8859_1, s.size()); }

// Reverses W, turning each character back into one byte.
std::string U(const wxString& s) {
  const wxScopedCharBuffer bytes = s.mb_str(wxConvISO8859_1);
  return std::string(bytes.data(), bytes.length());
}

std::string HomeFolder() {
  // Uses HOME when it is set and not empty, otherwise the passwd entry of the real user, otherwise
  // "/".
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/";
}

bool HoldsPassword(wxFileConfig& config, const wxString& group) {
  const wxString old = config.GetPath();
  config.SetPath(group);
  bool found = false;
  wxString name;
  long cookie = 0;
  // Any entry name that contains "Password", in this group or in any group below it, counts.
  for (bool more = config.GetFirstEntry(name, cookie); more && !found; more = config.GetNextEntry(name, cookie))
    found = name.Contains("Password");
  // The subgroup names are collected first because each recursive call changes the current path,
  // which the group enumeration and its cookie depend on.
  std::vector<wxString> groups;
  for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
    groups.push_back(name);
  for (const wxString& g : groups)
    if (!found) found = HoldsPassword(config, g);
  config.SetPath(old);
  return found;
}

// The file's bytes. *error gets 0 when they were read or there is no such file (nothing to
// keep: a write may make it), else the system's reason.
std::string ReadSettingsFile(const std::string& path, int* error) {
  *error = 0;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // A missing file, or a path that runs through something that is not a folder, reads as empty
    // with no error.
    if (errno != ENOENT && errno != ENOTDIR) *error = errno;
    return "";
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    // Reads until end of file and retries a read interrupted by a signal; any other error discards
    // what was already read.
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      *error = errno;
      return "";
    }
  }
}

bool ParseLong(const std::string& text, long* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // errno is cleared so that an ERANGE seen afterwards is known to come from this call.
  errno = 0;
  long v = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace

struct Settings::File {
  std::string path;
  std::unique_ptr<wxFileConfig> config;
  // Set by Write and by a Delete that removed something; cleared only by a successful Save.
  bool dirty = false;
  int readError = 0;  // the file is there but was not read: it is never written
};

Settings::Settings(const std::string& program) : Settings(program, UserFolder()) {}

Settings::Settings(const std::string& program, const std::string& userFolder) {
  // Each scope from USER to MACHINE indexes both folders and files.
  const std::string folders[2] = {userFolder, MachineFolder()};
  for (int scope = USER; scope <= MACHINE; ++scope) {
    auto file = std::make_unique<File>();
    file->path = folders[scope] + "/" + program + ".conf";
    // A failed read still builds an empty config, so reads find nothing while readError keeps the
    // file from being written.
    const std::string bytes = ReadSettingsFile(file->path, &file->readError);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    file->config = std::make_unique<wxFileConfig>(stream, wxConvISO8859_1);
    // Values that contain '$' come back as written, with no environment variables expanded.
    file->config->SetExpandEnvVars(false);
    files[scope] = std::move(file);
  }
}

Settings::~Settings() { Flush(); }

std::string Settings::UserFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored by the base-directory rules.
  const std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  return base + "/" + PROGRAM_FOLDER;
}

std::string Settings::MachineFolder() {
  const char* dir = std::getenv("ZUB_MACHINE_CONFIG_DIR");
  // A non-empty ZUB_MACHINE_CONFIG_DIR takes the place of the folder under /etc.
  if (dir && *dir) return dir;
  return std::string("/etc/") + PROGRAM_FOLDER;
}

std::string Settings::FilePath(Scope scope) const { return files[scope]->path; }

bool Settings::ReadFrom(Scope scope, const std::string& name, std::string* value) const {
  wxString v;
  if (!files[scope]->config->Read(W(name), &v)) return false;
  *value = U(v);
  return true;
}

std::optional<std::string> Settings::ReadFrom(Scope scope, const std::string& name) const {
  std::string value;
  if (!ReadFrom(scope, name, &value)) return std::nullopt;
  return value;
}

bool Settings::ReadFrom(Scope scope, const std::string& name, long* value) const {
  std::string text;
  return ReadFrom(scope, name, &text) && ParseLong(text, value);
}

bool Settings::Read(const std::string& name, std::string* value) const {
  return ReadFrom(USER, name, value) || ReadFrom(MACHINE, name, value);
}

bool Settings::Read(const std::string& name, long* value) const {
  // The scope that holds the name decides, even when its text is no number.
  std::string text;
  // Example: a user text of "abc" gives false here even when the machine file holds 5, and
  // ReadLong then returns its default.
  if (ReadFrom(USER, name, &text)) return ParseLong(text, value);
  return ReadFrom(MACHINE, name, value);
}

std::string Settings::ReadString(const std::string& name, const std::string& def) const {
  std::string value;
  return Read(name, &value) ? value : def;
}

long Settings::ReadLong(const std::string& name, long def) const {
  long value = 0;
  return Read(name, &value) ? value : def;
}

void Settings::Write(const std::string& name, const std::string& value, Scope scope) {
  files[scope]->config->Write(W(name), W(value));
  files[scope]->dirty = true;
}

void Settings::Write(const std::string& name, long value, Scope scope) {
  Write(name, std::to_string(value), scope);
}

void Settings::Delete(const std::string& name, Scope scope) {
  // The true argument also removes a group left empty; a name that is not present changes nothing
  // and leaves the scope clean.
  if (files[scope]->config->DeleteEntry(W(name), true)) files[scope]->dirty = true;
}

std::string Settings::ReadFailure(Scope scope) const {
  const File& file = *files[scope];
  if (file.readError == 0) return "";
  return "Can not read the settings file " + file.path + ": " + std::strerror(file.readError) + ".";
}

bool Settings::Flush() {
  failure.clear();
  int error = 0;
  for (int scope = USER; scope <= MACHINE; ++scope) {
    // A clean scope is skipped, and a failed save does not stop the other scope from being saved.
    if (!files[scope]->dirty || Save(static_cast<Scope>(scope))) continue;
    error = errno;
    if (!failure.empty()) failure += "\n";
    const std::string unread = ReadFailure(static_cast<Scope>(scope));
    if (!unread.empty())
      failure += unread + " It was not written, so that none of its values are lost.";
    else
      failure += "Can not write the settings file " + files[scope]->path + ": " + std::strerror(error) + ".";
  }
  if (failure.empty()) return true;
  // errno is that of the last scope that failed, and failure holds one line for each scope that
  // failed.
  errno = error;
  return false;
}

bool Settings::Save(Scope scope) {
  File& file = *files[scope];
  if (file.readError != 0) {
    // Written now, it would hold only the values set here.
    errno = file.readError;
    return false;
  }
  wxMemoryOutputStream out;
  // The whole config is serialized into memory first, so the file is replaced in a single write.
  if (!file.config->Save(out, wxConvISO8859_1)) return false;
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());

  // A new file gets 0644, or 0600 for the user and 0640 for the machine when an entry name holds a
  // password; an existing file keeps its permission bits, masked by that secret mode when needed:
  // a user file at 0664 with a password becomes 0664 & 0600 = 0600.
  const mode_t secret = scope == USER ? 0600 : 0640;
  const bool password = HoldsPassword(*file.config, "/");
  mode_t mode = password ? secret : 0644;
  struct stat old;
  if (::stat(file.path.c_str(), &old) == 0) mode = (old.st_mode & 07777) & (password ? secret : 07777);
  // Missing folders are made 0700 for the user and 0755 for the machine; on failure dirty stays
  // set, so the next Flush tries again.
  if (!WriteFileAtomically(file.path, bytes, mode, scope == USER ? 0700 : 0755)) return false;
  file.dirty = false;
  return true;
}
