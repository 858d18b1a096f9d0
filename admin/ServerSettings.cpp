/*
 * Reads and writes zubStation's machine-scope settings, and writes zubPlayer's settings for the
 * user found by FindInvokingUser. Each function builds its own Settings, writes values into it and
 * ends with FlushError, so nothing reaches a file until Flush. SaveServerStep runs the steps in
 * order: zubStation's settings first, then the Icecast URL read back from them, then zubPlayer's
 * settings. If the first step fails, the later steps do not run.
 */
#include "admin/ServerSettings.h"

#include <climits>
#include <optional>

#include "client/StreamSettingsStore.h"
#include "platform/InvokingUser.h"
#include "platform/Settings.h"
#include "protocol/Wire.h"

namespace {

const char* const STATION = "zubStation";

// Returns "" when Flush succeeds, else the Failure text of the same Settings.
std::string FlushError(Settings& settings) { return settings.Flush() ? "" : settings.Failure(); }

// zubPlayer's settings belong to the user at the desk: written as that user.
template <class Write>
std::string WriteDeskUsersPlayerSettings(Write write, std::string* file) {
  const std::optional<InvokingUser> user = FindInvokingUser();
  // asUser lives until the function returns, so the writes and the flush at the end run as that
  // user. player is declared after asUser, so player is destroyed first.
  std::optional<ActAsUser> asUser;
  if (user) {
    asUser.emplace(*user);
    if (!asUser->Ok()) return "Can not act as the user " + user->name + " to write their zubPlayer settings.";
  }
  // Without a found user, the current process's own user folder is used.
  Settings player("zubPlayer", user ? UserSettingsFolder(*user) : Settings::UserFolder());
  write(player);
  // The path is taken before the flush, so *file is set even when the flush then fails.
  if (file) *file = player.FilePath(Settings::USER);
  return FlushError(player);
}

}  // namespace

void ReadServerSettings(const Settings& station, const ScrambleKey& key, CServerSettings* settings) {
  settings->AdminPassword = UnscrambleHex(station.ReadString("AdminPassword", ""), key);
  settings->UserPassword = UnscrambleHex(station.ReadString("UserPassword", ""), key);
  settings->DatabasePath = station.ReadString("DatabasePath", "");
  const long port = station.ReadLong("Port", DEFAULT_PORT);
  // Keeps only values that fit int32_t; on a 64-bit long, 4294967296 falls back to DEFAULT_PORT.
  settings->Port = port >= INT32_MIN && port <= INT32_MAX ? static_cast<int32_t>(port) : DEFAULT_PORT;
}

// The Settings is built only to ask for its machine-scope file path.
std::string StationMachineFile() { return Settings(STATION).FilePath(Settings::MACHINE); }

std::string MachineRightsError() { return RightsError("Changing the server settings", {StationMachineFile()}); }

std::string WriteServerSettings(const CServerSettings& settings, const ScrambleKey& key) {
  Settings station(STATION);
  station.Write("AdminPassword", ScrambleToHex(settings.AdminPassword, key), Settings::MACHINE);
  station.Write("UserPassword", ScrambleToHex(settings.UserPassword, key), Settings::MACHINE);
  station.Write("DatabasePath", settings.DatabasePath, Settings::MACHINE);
  station.Write("Port", settings.Port, Settings::MACHINE);
  return FlushError(station);
}

std::string WriteIcecastSettings(const std::string& sourcePassword, const std::optional<IcecastListen>& listen,
                                 const ScrambleKey& key) {
  Settings station(STATION);
  station.Write("IcecastPassword", ScrambleToHex(sourcePassword, key), Settings::MACHINE);
  // Without listen, the stored IcecastAddress and IcecastPort stay as they were.
  if (listen) {
    station.Write("IcecastAddress", listen->address, Settings::MACHINE);
    station.Write("IcecastPort", listen->port, Settings::MACHINE);
  }
  return FlushError(station);
}

bool StationHasIcecastPassword() {
  // Asks the machine scope alone, so a value in the user's file does not count.
  return Settings(STATION).ReadFrom(Settings::MACHINE, "IcecastPassword").has_value();
}

std::string StationIcecastUrl() {
  const Settings station(STATION);
  // A stored text that DottedIPv4 rejects falls back to the default address.
  const std::string address =
      DottedIPv4(station.ReadString("IcecastAddress", DEFAULT_ICECAST_ADDRESS)).value_or(DEFAULT_ICECAST_ADDRESS);
  long port = DEFAULT_ICECAST_PORT;
  // An unreadable port or one outside 1..65535 (say 70000) becomes DEFAULT_ICECAST_PORT, so the
  // int cast below cannot lose bits.
  if (!station.Read("IcecastPort", &port) || port < 1 || port > 65535) port = DEFAULT_ICECAST_PORT;
  return IcecastUrl(address, static_cast<int>(port));
}

std::string WriteClientSettings(int32_t port, const std::string& password, const std::string& streamUrl,
                                const ScrambleKey& key, std::string* file) {
  return WriteDeskUsersPlayerSettings(
      [&](Settings& player) {
        // The lambda captures by reference and is called before WriteDeskUsersPlayerSettings
        // returns.
        SaveServerAccess(player, port, password, key);
        SaveStreamUrl(streamUrl, player);
      },
      file);
}

std::string WriteClientStreamUrl(const std::string& streamUrl, std::string* file) {
  return WriteDeskUsersPlayerSettings([&](Settings& player) { SaveStreamUrl(streamUrl, player); }, file);
}

std::string SaveServerStep(const CServerSettings& settings, const ScrambleKey& key, std::string* done) {
  // Cleared first, so every early return leaves *done empty.
  done->clear();
  if (std::string error = WriteServerSettings(settings, key); !error.empty()) return error;
  const std::string port = std::to_string(settings.Port);
  *done = "zubStation's settings (" + StationMachineFile() +
          ") now hold its passwords, its database path and the port " + port + ".";
  // Read after zubStation's settings are flushed, so the URL comes from what is stored now.
  const std::string streamUrl = StationIcecastUrl();
  std::string clientFile;
  // On failure, *done keeps its account of zubStation's write, and the returned text says
  // zubPlayer's values were left alone.
  if (std::string error = WriteClientSettings(settings.Port, settings.UserPassword, streamUrl, key, &clientFile);
      !error.empty())
    return "zubStation's settings were written to " + StationMachineFile() +
           "; zubPlayer's could not be: " + error + "\n\nzubPlayer's port, client password and Stream URL were "
           "left as they were.";
  *done += "\n\nzubPlayer's settings (" + clientFile + ") now hold the port " + port +
           ", the client password and the Stream URL " + streamUrl + ", where zubStation reaches Icecast.";
  return "";
}
