/*
 * Finds Debian Icecast's config file and makes Icecast start at boot. It reads
 * /etc/default/icecast2 as a shell fragment without running a shell. AssignedValue turns one line
 * into a value only when it is a plain assignment, and ShellAssignment keeps the last such value,
 * as a shell would. IcecastConfigPath and EnableIcecastAtBoot both build on ShellAssignment. Every
 * path is built from SystemRoot(), so the same code works on a test's tree.
 */
#include "admin/IcecastSystem.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/SafeSave.h"
#include "platform/ServiceControl.h"
#include "platform/Settings.h"
#include "platform/SystemRoot.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives "", and *ok, when asked for,
// reports whether the open succeeded.
std::string ReadText(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (ok) *ok = static_cast<bool>(in);
  return text.str();
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The value of "name=..." on one line, with the line's comment removed.
std::optional<std::string> AssignedValue(std::string line, const std::string& name) {
  line = Trim(line);
  // An exported assignment counts too: "export CONFIGFILE=/x" gives "/x".
  if (line.rfind("export ", 0) == 0) line = Trim(line.substr(7));
  // The name must be followed directly by '=', as the shell requires, so "CONFIGFILE = x" and
  // "CONFIGFILEX=x" both give nullopt.
  if (line.compare(0, name.size() + 1, name + "=") != 0) return std::nullopt;
  std::string value = line.substr(name.size() + 1);
  // A quoted value runs to the next quote of the same kind, and only blanks or a comment may
  // follow it; for example ENABLE="true" # on gives true.
  if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
    const size_t close = value.find(value[0], 1);
    if (close == std::string::npos) return std::nullopt;
    const std::string rest = Trim(value.substr(close + 1));
    if (!rest.empty() && rest[0] != '#') return std::nullopt;
    const std::string inner = value.substr(1, close - 1);
    // Inside double quotes the shell would expand $, ` and \, so such a value is refused; single
    // quotes keep everything literal.
    if (value[0] == '"' && inner.find_first_of("$`\\") != std::string::npos) return std::nullopt;
    return inner;
  }
  // An unquoted value ends at the first blank or '#', so "ENABLE=false # old" gives "false".
  const size_t end = value.find_first_of(" \t#");
  value = value.substr(0, end);
  // Quotes or expansions inside an unquoted value would need the shell to join or expand them.
  if (value.find_first_of("$`\\\"'") != std::string::npos) return std::nullopt;
  return value;
}

}  // namespace

std::string IcecastDefaultsPath() { return SystemRoot() + "/etc/default/icecast2"; }

std::optional<std::string> ShellAssignment(const std::string& fragment, const std::string& name) {
  std::optional<std::string> result;
  std::istringstream lines(fragment);
  for (std::string line; std::getline(lines, line);)
    if (std::optional<std::string> value = AssignedValue(line, name)) result = value;
  return result;
}

std::string IcecastConfigPath() {
  // Only the machine's setting: a user's own could send root to rewrite another file.
  std::string path;
  // An empty machine setting falls through to Debian's file.
  if (Settings("zubAdmin").ReadFrom(Settings::MACHINE, ICECAST_CONFIG_SETTING, &path) && !path.empty()) return path;
  const std::optional<std::string> configured = ShellAssignment(ReadText(IcecastDefaultsPath()), "CONFIGFILE");
  // The init script hands the name to Icecast as it is, and runs from "/".
  if (configured && !configured->empty()) return SystemRoot() + ((*configured)[0] == '/' ? "" : "/") + *configured;
  return SystemRoot() + "/etc/icecast2/icecast.xml";
}

std::string EnableIcecastAtBoot(std::string* error) {
  std::string done;
  bool read = false;
  const std::string defaultsPath = IcecastDefaultsPath();
  const std::string defaults = ReadText(defaultsPath, &read);
  // Only a file that was read and whose last ENABLE is false is rewritten; a missing file goes
  // straight to the service.
  if (read && ShellAssignment(defaults, "ENABLE") == std::optional<std::string>("false")) {
    // Every line that says false; a later line must not undo the change.
    std::istringstream lines(defaults);
    std::string changed;
    for (std::string line; std::getline(lines, line);) {
      // A replaced line loses any export, quotes or comment it had. Since getline strips each
      // newline and one is added back, a last line without a newline gains one.
      if (AssignedValue(line, "ENABLE") == std::optional<std::string>("false")) line = "ENABLE=true";
      changed += line + "\n";
    }
    if (!WriteFileAtomically(defaultsPath, changed, 0644)) {
      *error = "Can not write " + defaultsPath + " to enable Icecast.";
      // Returns "" because nothing was changed yet.
      return "";
    }
    done = "ENABLE=false in " + defaultsPath + " is now ENABLE=true.";
  }
  ServiceControl icecast("Icecast");
  // A system without the service, or with the service enabled already, adds nothing here.
  if (icecast.IsInstalled() && !icecast.IsEnabled()) {
    if (!icecast.Enable()) {
      *error = "Can not enable the Icecast service (icecast2) at boot.";
      // Still returns what the ENABLE edit did, so the caller can report both that change and the
      // failure.
      return done;
    }
    done += std::string(done.empty() ? "" : "\n") + "The Icecast service (icecast2) now starts at boot.";
  }
  return done;
}
