#include "platform/StartAsUser.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/Process.h"

namespace {

const char* const PASSED_ON[] = {"PATH", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES",
                                 "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> EnvironmentFor(const InvokingUser& user) {
  std::vector<std::string> environment = {"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name};
  for (const char* name : PASSED_ON)
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  const std::string runtime = "/run/user/" + std::to_string(user.uid);
  if (Exists(runtime)) {
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    if (Exists(runtime + "/bus")) environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
  }
  return environment;
}

bool StartDetachedAsUser(const InvokingUser& user, const std::vector<std::string>& argv) {
  // setpriv becomes the user, setsid --fork leaves at once with the program running on in its
  // own session, env -i gives it nothing of root's environment.
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(user.uid),
                                      "--regid=" + std::to_string(user.gid), "--init-groups", "--",
                                      "setsid", "--fork", "env", "-i"};
  for (const std::string& entry : EnvironmentFor(user)) command.push_back(entry);
  command.insert(command.end(), argv.begin(), argv.end());
  SpawnOptions options;
  // Not root's folder, which the user may not enter.
  if (Exists(user.home)) options.workingFolder = user.home;
  ChildProcess child(command, options);
  return child.Wait() == 0;
}
