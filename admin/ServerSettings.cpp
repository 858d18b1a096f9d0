#include "admin/ServerSettings.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/SafeSave.h"
#include "platform/InvokingUser.h"
#include "platform/Settings.h"

namespace {

const char* const STATION = "zubStation";

std::string FlushError(Settings& settings, Settings::Scope scope) {
  if (settings.Flush()) return "";
  return "Can not write the settings file " + settings.FilePath(scope) + ": " + std::strerror(errno) + ".";
}

std::string WriteMachine(const std::string& name, const std::string& value) {
  Settings station(STATION);
  station.Write(name, value, Settings::MACHINE);
  return FlushError(station, Settings::MACHINE);
}

}  // namespace

void ReadServerSettings(const Settings& station, const ScrambleKey& key, CServerSettings* settings) {
  settings->AdminPassword = UnscrambleHex(station.ReadString("AdminPassword", ""), key);
  settings->UserPassword = UnscrambleHex(station.ReadString("UserPassword", ""), key);
  settings->DatabasePath = station.ReadString("DatabasePath", "");
  const long port = station.ReadLong("Port", DEFAULT_PORT);
  settings->Port = port >= INT32_MIN && port <= INT32_MAX ? static_cast<int32_t>(port) : DEFAULT_PORT;
}

std::string StationMachineFile() { return Settings(STATION).FilePath(Settings::MACHINE); }

std::string RightsError(const std::string& what, std::initializer_list<std::string> files) {
  for (const std::string& file : files) {
    const int error = CheckCanReplace(file);
    if (error == 0) continue;
    return what + " needs root rights: " + file + " can not be written (" + std::strerror(error) +
           ").\n\nStart zubAdmin as root, for example with \"sudo zubAdmin\" or \"pkexec zubAdmin\".\n"
           "Nothing was changed.";
  }
  return "";
}

std::string MachineRightsError() { return RightsError("Changing the server settings", {StationMachineFile()}); }

std::string WriteServerSettings(const CServerSettings& settings, const ScrambleKey& key) {
  Settings station(STATION);
  station.Write("AdminPassword", ScrambleToHex(settings.AdminPassword, key), Settings::MACHINE);
  station.Write("UserPassword", ScrambleToHex(settings.UserPassword, key), Settings::MACHINE);
  station.Write("DatabasePath", settings.DatabasePath, Settings::MACHINE);
  station.Write("Port", settings.Port, Settings::MACHINE);
  return FlushError(station, Settings::MACHINE);
}

std::string WriteIcecastPassword(const std::string& sourcePassword, const ScrambleKey& key) {
  return WriteMachine("IcecastPassword", ScrambleToHex(sourcePassword, key));
}

std::string WriteClientSettings(int32_t port, const std::string& password, const ScrambleKey& key) {
  const std::optional<InvokingUser> user = FindInvokingUser();
  std::optional<ActAsUser> asUser;
  if (user) {
    asUser.emplace(*user);
    if (!asUser->Ok()) return "Can not act as the user " + user->name + " to write their zubPlayer settings.";
  }
  Settings player("zubPlayer", user ? UserSettingsFolder(*user) : Settings::UserFolder());
  SaveServerAccess(player, port, password, key);
  return FlushError(player, Settings::USER);
}
