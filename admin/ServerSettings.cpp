#include "admin/ServerSettings.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/InvokingUser.h"
#include "platform/Settings.h"

namespace {

const char* const STATION = "zubStation";

std::string FlushError(Settings& settings, Settings::Scope scope) {
  if (settings.Flush()) return "";
  return "Can not write the settings file " + settings.FilePath(scope) + ": " + std::strerror(errno) + ".";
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

std::string MachineRightsError() { return RightsError("Changing the server settings", {StationMachineFile()}); }

std::string WriteServerSettings(const CServerSettings& settings, const ScrambleKey& key) {
  Settings station(STATION);
  station.Write("AdminPassword", ScrambleToHex(settings.AdminPassword, key), Settings::MACHINE);
  station.Write("UserPassword", ScrambleToHex(settings.UserPassword, key), Settings::MACHINE);
  station.Write("DatabasePath", settings.DatabasePath, Settings::MACHINE);
  station.Write("Port", settings.Port, Settings::MACHINE);
  return FlushError(station, Settings::MACHINE);
}

std::string WriteIcecastSettings(const std::string& sourcePassword, const std::optional<IcecastListen>& listen,
                                 const ScrambleKey& key) {
  Settings station(STATION);
  station.Write("IcecastPassword", ScrambleToHex(sourcePassword, key), Settings::MACHINE);
  if (listen) {
    station.Write("IcecastAddress", listen->address, Settings::MACHINE);
    station.Write("IcecastPort", listen->port, Settings::MACHINE);
  }
  return FlushError(station, Settings::MACHINE);
}

bool StationHasIcecastPassword() {
  return Settings(STATION).ReadFrom(Settings::MACHINE, "IcecastPassword").has_value();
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
