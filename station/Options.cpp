/*
 * Reads zubStation's settings into StationOptions. The scramble key comes first, since the three
 * stored passwords are unscrambled with it. Then come the paths, ports and Icecast address, each
 * bad value logged and replaced by its default.
 */
#include "station/Options.h"

#include "platform/Settings.h"
#include "protocol/Scrambler.h"
#include "protocol/Wire.h"
#include "station/Log.h"

ScrambleKey ReadScrambleKey(bool* invalid) {
  return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME),
                                invalid);
}

namespace {

int ReadPort(Settings& settings, const char* name, long highest, int fallback) {
  std::string text;
  // A setting that is absent gives the fallback silently; one that exists but is no number in
  // range is logged with its text.
  if (!settings.Read(name, &text)) return fallback;
  long port = 0;
  if (settings.Read(name, &port) && port >= 1 && port <= highest) return static_cast<int>(port);
  LogMessage("The %s \"%s\" is not a number from 1 to %ld, using %d.", name,
             Printable(text).c_str(), highest, fallback);
  return fallback;
}

// An IPv4 address in its dotted form.
std::string ReadAddress(Settings& settings, const char* name, const char* fallback) {
  const std::string text = settings.ReadString(name, fallback);
  if (std::optional<std::string> dotted = DottedIPv4(text)) return *dotted;
  LogMessage("The %s \"%s\" is not an IPv4 address, using %s.", name, Printable(text).c_str(),
             fallback);
  return fallback;
}

}  // namespace

bool ReadOptions(StationOptions* options) {
  options->scrambleKey = ReadScrambleKey(&options->scrambleTableInvalid);
  const ScrambleKey& key = options->scrambleKey;
  Settings settings("zubStation");
  options->adminPassword = UnscrambleHex(settings.ReadString("AdminPassword", ""), key);
  options->userPassword = UnscrambleHex(settings.ReadString("UserPassword", ""), key);
  options->icecastPassword = UnscrambleHex(settings.ReadString("IcecastPassword", ""), key);
  options->databasePath = settings.ReadString("DatabasePath", "");

  // The client port stops at 65534 because pushes go to port + 1.
  options->port = ReadPort(settings, "Port", 65534, DEFAULT_PORT);
  options->icecastAddress = ReadAddress(settings, "IcecastAddress", DEFAULT_ICECAST_ADDRESS);
  options->icecastPort = ReadPort(settings, "IcecastPort", 65535, DEFAULT_ICECAST_PORT);

  if (options->databasePath.empty()) {
    LogMessage("The Database Path is empty, it must be setup correctly!");
    return false;
  }
  // A trailing slash is added once, so "data" becomes "data/" and "data/" stays as it is.
  if (options->databasePath.back() != '/') options->databasePath += '/';
  return true;
}

StationOptions& Options() {
  // Created on the first call; a function-local static is initialised once even when the first
  // callers run concurrently.
  static StationOptions* options = new StationOptions;
  return *options;
}

bool ReadOptions() { return ReadOptions(&Options()); }
