/*
 * Installs, enables, starts, stops and queries one service, either through systemctl with a unit
 * file or through an init script with rc boot links, chosen once by the systemd flag set at
 * construction. Every path is the root string put in front of a system path, so an empty root
 * means the running system, and any other root is a separate tree whose boot links are made by
 * hand instead of by update-rc.d. Each public operation clears or sets lastError, from an errno
 * value or, through Run, from a tool's exit status. RequestStart and RequestStop keep the tool
 * running as a child process, which QueryStatus polls so it can report a pending state with
 * systemd's progress.
 */
#include "platform/ServiceControl.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/SafeSave.h"
#include "platform/Process.h"
#include "platform/ServiceTemplates.h"
#include "platform/SystemRoot.h"

namespace {

// True for anything stat can reach, following links, so a dangling link counts as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A value for a unit file: quoted, with systemd's specifier and escape characters doubled.
std::string UnitQuote(const std::string& text) {
  // Example: 50% "off" becomes "50%% \"off\"", so systemd neither expands a specifier nor ends the
  // value early.
  std::string out = "\"";
  for (char c : text) {
    if (c == '%') out += "%%";
    else if (c == '\\' || c == '"') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

// Only doubles '%' and adds no quotes, for values written bare into the unit: "100%" becomes
// "100%%".
std::string UnitPath(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '%') ? std::string("%%") : std::string(1, c);
  return out;
}

// A word for sh between single quotes.
std::string ShellQuote(const std::string& text) {
  // Each quote closes the quoted word, adds an escaped quote and reopens the word: it's becomes
  // 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Returns path unchanged when it cannot be resolved, for example when the file is missing.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The steps of a systemd service's start and stop, in the order it takes them.
uint32_t StepOf(const std::string& subState) {
  // Start steps and stop steps are each numbered from 1, since a check point only compares steps
  // within one pending start or stop; any other sub-state, such as "running", gives 0.
  static const std::map<std::string, uint32_t> steps = {
      {"condition", 1},      {"start-pre", 2},      {"start", 3},          {"start-post", 4},
      {"stop", 1},           {"stop-watchdog", 1},  {"stop-sigterm", 2},   {"stop-sigkill", 3},
      {"stop-post", 4},      {"final-watchdog", 5}, {"final-sigterm", 5},  {"final-sigkill", 6},
  };
  const auto it = steps.find(subState);
  return it == steps.end() ? 0 : it->second;
}

// The links <kind><two digits><name> of one run level's folder.
std::vector<std::string> BootLinks(const std::string& folder, char kind, const std::string& name) {
  std::vector<std::string> links;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives no links.
  if (!dir) return links;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    // Matches a name exactly three characters longer than name, starting with kind and ending with
    // name: for kind 'S' and name icecast2, S20icecast2 matches but S20icecast2.sh does not.
    if (file.size() == name.size() + 3 && file[0] == kind && file.compare(3, std::string::npos, name) == 0)
      links.push_back(folder + "/" + file);
  }
  ::closedir(dir);
  return links;
}

// The run levels whose rc folders get S links and those that get K links when the links are made
// by hand; IsEnabled and Enable look only at the start levels.
const char* const START_LEVELS[] = {"2", "3", "4", "5"};
const char* const STOP_LEVELS[] = {"0", "1", "6"};

}  // namespace

// Only "Icecast" is renamed; any other name passes unchanged.
std::string ServiceControl::SystemName(const std::string& name) { return name == "Icecast" ? "icecast2" : name; }

ServiceControl::ServiceControl(const std::string& serviceName)
    : name(SystemName(serviceName)), root(SystemRoot()), systemd(SystemdRuns()) {}

std::string ServiceControl::DefinitionPath() const {
  // Always the /etc location where systemd runs, even when IsInstalled found the unit in /lib or
  // /usr/lib.
  return systemd ? root + "/etc/systemd/system/" + name + ".service" : root + "/etc/init.d/" + name;
}

// The exit status of RunProgram becomes lastError, so a tool that ran but failed leaves its status
// there, and a success leaves 0.
bool ServiceControl::Run(const std::vector<std::string>& argv, std::string* output) const {
  try {
    const int status = RunProgram(argv, output);
    lastError = status;
    return status == 0;
  } catch (const std::system_error& e) {
    lastError = e.code().value();  // the tool could not be started
    return false;
  }
}

bool ServiceControl::IsInstalled() const {
  if (!systemd) return Exists(root + "/etc/init.d/" + name);
  // Looks in /etc and in both vendor folders; a name.service in any one of them counts.
  for (const char* folder : {"/etc/systemd/system/", "/lib/systemd/system/", "/usr/lib/systemd/system/"})
    if (Exists(root + folder + name + ".service")) return true;
  return Exists(root + "/etc/init.d/" + name);  // systemd runs init scripts as units too
}

bool ServiceControl::Install(const ServiceDefinition& definition) {
  lastError = 0;
  // Both must be absolute, and the working directory is appended to root as text; a relative one,
  // or an empty command, fails with EINVAL before anything is written.
  if (definition.command.empty() || definition.command[0].empty() || definition.command[0][0] != '/' ||
      definition.workingDirectory.empty() || definition.workingDirectory[0] != '/') {
    lastError = EINVAL;
    return false;
  }
  // The working directory is made below root before the definition is written.
  if (!MakeFolders(root + definition.workingDirectory, 0755)) {
    lastError = errno;
    return false;
  }
  return systemd ? InstallUnit(definition) : InstallInitScript(definition);
}

bool ServiceControl::InstallUnit(const ServiceDefinition& definition) {
  std::string exec;
  // Each word is quoted on its own and the words are joined with spaces, so ["/usr/bin/x", "a b"]
  // gives "/usr/bin/x" "a b" and the argument keeps its space.
  for (const std::string& word : definition.command) exec += (exec.empty() ? "" : " ") + UnitQuote(word);
  const std::string unit = FillTemplate(UNIT_TEMPLATE, {
                                                           {"DESCRIPTION", UnitPath(definition.description)},
                                                           {"TYPE", definition.notifiesReady ? "notify" : "simple"},
                                                           {"EXEC_START", exec},
                                                           {"WORKING_DIRECTORY", UnitPath(root + definition.workingDirectory)},
                                                       });
  // Written whole through a temporary file, so a failed write leaves any older unit in place, with
  // errno kept in lastError.
  if (!WriteFileAtomically(DefinitionPath(), unit, 0644)) {
    lastError = errno;
    return false;
  }
  // daemon-reload runs first so that systemd knows the new or changed unit before enable links it;
  // a failed reload skips enable and leaves its exit status in lastError.
  return Run({"systemctl", "daemon-reload"}) && Run({"systemctl", "enable", name + ".service"});
}

bool ServiceControl::InstallInitScript(const ServiceDefinition& definition) {
  std::string arguments;
  // command[0] is not among the arguments, because it becomes DAEMON, resolved through links; each
  // argument gets a leading space, and no arguments give an empty ARGUMENTS.
  for (size_t i = 1; i < definition.command.size(); ++i) arguments += " " + ShellQuote(definition.command[i]);
  const std::string script =
      FillTemplate(INIT_SCRIPT_TEMPLATE, {
                                             {"NAME", name},
                                             {"DESCRIPTION", definition.description},
                                             {"DAEMON", ShellQuote(RealPath(definition.command[0]))},
                                             {"PIDFILE", ShellQuote(root + "/run/" + name + ".pid")},
                                             {"WORKDIR", ShellQuote(root + definition.workingDirectory)},
                                             {"NOTIFY_AWAIT", definition.notifiesReady
                                                                  ? "      --notify-await --notify-timeout 60 \\\n"
                                                                  : ""},
                                             {"ARGUMENTS", arguments},
                                         });
  // Mode 0755 because Start, Stop and QueryState run the script directly as a program.
  if (!WriteFileAtomically(DefinitionPath(), script, 0755)) {
    lastError = errno;
    return false;
  }
  return EnableInitLinks(true);
}

bool ServiceControl::EnableInitLinks(bool enable) {
  if (root.empty()) {
    // The real system: let Debian's tool order the boot links.
    return enable ? Run({"update-rc.d", name, "defaults"}) : Run({"update-rc.d", "-f", name, "remove"});
  }
  // A moved root has no boot sequence to ask; the links are made as update-rc.d would.
  bool ok = true;
  // Each link is <kind>01<name> in rc<level>.d and points to ../init.d, so it still resolves
  // inside the moved root; a failure sets ok to false, but the remaining levels are still tried.
  auto link = [&](const char* level, const char* kind) {
    const std::string folder = root + "/etc/rc" + level + ".d";
    const std::string path = folder + "/" + kind + "01" + name;
    if (!enable) {
      // Removing a link that is not there counts as done.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) ok = false;
      return;
    }
    if (!MakeFolders(folder, 0755)) {
      ok = false;
      return;
    }
    ::unlink(path.c_str());
    // Any link left by an earlier install was unlinked just before, because symlink fails on a
    // name that exists.
    if (::symlink(("../init.d/" + name).c_str(), path.c_str()) != 0) ok = false;
  };
  for (const char* level : START_LEVELS) link(level, "S");
  for (const char* level : STOP_LEVELS) link(level, "K");
  if (!ok) lastError = errno;
  return ok;
}

bool ServiceControl::Remove() {
  lastError = 0;
  // A service that is not installed fails with ENOENT rather than counting as removed.
  if (!IsInstalled()) {
    lastError = ENOENT;
    return false;
  }
  if (systemd) {
    // disable runs while the unit file still exists, and a failed disable leaves the file in
    // place; the reload at the end makes systemd drop the deleted unit.
    if (!Run({"systemctl", "disable", name + ".service"})) return false;
    if (::unlink(DefinitionPath().c_str()) != 0) {
      lastError = errno;
      return false;
    }
    return Run({"systemctl", "daemon-reload"});
  }
  // The script is deleted before its boot links, and a failed delete leaves both in place.
  if (::unlink(DefinitionPath().c_str()) != 0) {
    lastError = errno;
    return false;
  }
  return EnableInitLinks(false);
}

bool ServiceControl::IsEnabled() const {
  // With --quiet the answer comes only as the exit status, which Run turns into true on 0.
  if (systemd) return Run({"systemctl", "is-enabled", "--quiet", name + ".service"});
  // Without systemd, enabled means an S link in any start level, whatever its two-character order.
  for (const char* level : START_LEVELS)
    if (!BootLinks(root + "/etc/rc" + level + ".d", 'S', name).empty()) return true;
  return false;
}

bool ServiceControl::Enable() {
  lastError = 0;
  if (systemd) return Run({"systemctl", "enable", name + ".service"});
  // On the running system update-rc.d switches the existing links itself.
  if (root.empty()) return Run({"update-rc.d", name, "enable"});
  // A moved root: the start links replace the stop links of the start levels.
  for (const char* level : START_LEVELS)
    for (const std::string& link : BootLinks(root + "/etc/rc" + level + ".d", 'K', name)) ::unlink(link.c_str());
  // EnableInitLinks then makes S01 links in the start levels and remakes the K01 links in the stop
  // levels.
  return EnableInitLinks(true);
}

bool ServiceControl::Start() {
  lastError = 0;
  if (systemd) return Run({"systemctl", "start", name + ".service"});
  // Without systemd the script is run directly with the verb, and its exit status decides the
  // result.
  return Run({root + "/etc/init.d/" + name, "start"});
}

bool ServiceControl::Stop() {
  lastError = 0;
  if (systemd) return Run({"systemctl", "stop", name + ".service"});
  return Run({root + "/etc/init.d/" + name, "stop"});
}

EServiceState ServiceControl::QueryState() const {
  if (!IsInstalled()) return SERVICE_STATE_UNKNOWN;
  if (!systemd) {
    // The script's exit status is read back from lastError: 0 means running, 4 means unknown and
    // any other status means stopped.
    Run({root + "/etc/init.d/" + name, "status"});
    return lastError == 0 ? SERVICE_STATE_RUNNING : (lastError == 4 ? SERVICE_STATE_UNKNOWN : SERVICE_STATE_STOPPED);
  }
  std::string output;
  Run({"systemctl", "is-active", name + ".service"}, &output);  // non-zero unless active
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  // The word printed has its trailing newlines and spaces removed first; "reloading" still counts
  // as running, and an empty or unlisted word counts as unknown.
  if (output == "active" || output == "reloading") return SERVICE_STATE_RUNNING;
  if (output == "activating") return SERVICE_STATE_START_PENDING;
  if (output == "deactivating") return SERVICE_STATE_STOP_PENDING;
  if (output == "inactive" || output == "failed") return SERVICE_STATE_STOPPED;
  return SERVICE_STATE_UNKNOWN;
}

bool ServiceControl::RequestStart() { return Request("start", SERVICE_STATE_START_PENDING); }

bool ServiceControl::RequestStop() { return Request("stop", SERVICE_STATE_STOP_PENDING); }

bool ServiceControl::Request(const char* verb, EServiceState pendingState) {
  lastError = 0;
  // Any request still under way is killed first, so at most one tool runs for this object and
  // requestState always belongs to it.
  request.Kill();
  if (!IsInstalled()) {
    lastError = ENOENT;
    return false;
  }
  // systemctl without --no-block: while it runs, a start that waits for its dependencies still
  // counts as pending, not as stopped.
  const std::vector<std::string> argv = systemd ? std::vector<std::string>{"systemctl", verb, name + ".service"}
                                                : std::vector<std::string>{root + "/etc/init.d/" + name, verb};
  try {
    // A tool that cannot be started throws system_error, whose code becomes lastError.
    request = ChildProcess(argv);
  } catch (const std::system_error& e) {
    lastError = e.code().value();
    return false;
  }
  // Set before the wait, so that QueryStatus reports it if the child outlives the grace time.
  requestState = pendingState;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REQUEST_GRACE_MS);
  // Polls every 10 ms until REQUEST_GRACE_MS has passed, and the body runs at least once; a tool
  // that has finished by then decides the result through its exit status, otherwise the result is
  // true and the request keeps running.
  do {
    if (const std::optional<int> status = request.TryWait()) {
      lastError = *status;
      return *status == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return true;
}

ServiceStatus ServiceControl::QueryStatus() {
  ServiceStatus status;
  // A request that finished since the last poll is reaped here, its exit status kept in lastError,
  // and the service's real state is queried next.
  if (request.IsRunning()) {
    if (const std::optional<int> done = request.TryWait()) {
      lastError = *done;
    } else {
      status.state = requestState;
      // ReadSystemdProgress leaves the check point and wait hint at 0 when systemctl show fails.
      if (systemd) ReadSystemdProgress(&status);
      else status.waitHint = INIT_SCRIPT_WAIT_HINT_MS;
      return status;
    }
  }
  status.state = QueryState();
  return status;
}

void ServiceControl::ReadSystemdProgress(ServiceStatus* status) const {
  std::string output;
  if (!Run({"systemctl", "show", "--property=SubState,TimeoutStartUSec,TimeoutStopUSec", name + ".service"}, &output))
    return;
  std::map<std::string, std::string> values;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    // Lines without '=' are skipped; a key missing from the output reads as an empty string, which
    // StepOf maps to 0 and ParseSystemdTimeSpan to nullopt, so the wait hint becomes 0.
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  status->checkPoint = StepOf(values["SubState"]);
  const std::string& timeout =
      values[status->state == SERVICE_STATE_STOP_PENDING ? "TimeoutStopUSec" : "TimeoutStartUSec"];
  status->waitHint = ParseSystemdTimeSpan(timeout).value_or(0);
}

std::optional<uint32_t> ParseSystemdTimeSpan(const std::string& text) {
  // "infinity" gives the largest possible wait hint.
  if (text == "infinity") return UINT32_MAX;
  // Milliseconds per unit; the empty unit means seconds, so a bare "5" gives 5000.
  static const std::map<std::string, double> unitMs = {
      {"us", 0.001}, {"usec", 0.001}, {"ms", 1},          {"msec", 1},       {"", 1000},        {"s", 1000},
      {"sec", 1000}, {"min", 60000},  {"m", 60000},       {"h", 3600000},    {"hr", 3600000},   {"d", 86400000},
      {"w", 604800000},
  };
  std::istringstream words(text);
  double total = 0;
  bool any = false;
  for (std::string word; words >> word;) {
    size_t digits = 0;
    // The number is the leading run of digits and dots and the rest of the word is its unit:
    // "1min" splits into 1 and "min", so "1min 30s" totals 60000 + 30000 = 90000.
    while (digits < word.size() && (std::isdigit(static_cast<unsigned char>(word[digits])) || word[digits] == '.'))
      ++digits;
    const auto unit = unitMs.find(word.substr(digits));
    // A word without a leading number, or with an unknown unit, makes the whole text invalid, and
    // so does text with no words at all.
    if (digits == 0 || unit == unitMs.end()) return std::nullopt;
    total += std::stod(word.substr(0, digits)) * unit->second;
    any = true;
  }
  if (!any) return std::nullopt;
  // Totals at or above UINT32_MAX are clamped, and fractions of a millisecond are cut off:
  // "1500us" gives 1.
  return total >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}
