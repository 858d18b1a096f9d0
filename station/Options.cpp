#include "station/Options.h"

#include "platform/Settings.h"
#include "protocol/Scrambler.h"
#include "station/Log.h"

ScrambleKey ReadScrambleKey(bool* invalid) {
  return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME),
                                invalid);
}

bool ReadOptions(StationOptions* options) {
  options->scrambleKey = ReadScrambleKey(&options->scrambleTableInvalid);
  const ScrambleKey& key = options->scrambleKey;
  Settings settings("zubStation");
  options->adminPassword = UnscrambleHex(settings.ReadString("AdminPassword", ""), key);
  options->userPassword = UnscrambleHex(settings.ReadString("UserPassword", ""), key);
  options->icecastPassword = UnscrambleHex(settings.ReadString("IcecastPassword", ""), key);
  options->databasePath = settings.ReadString("DatabasePath", "");

  options->port = DEFAULT_PORT;
  std::string portText;
  if (settings.Read("Port", &portText)) {
    long port = 0;
    if (settings.Read("Port", &port) && port >= 1 && port <= 65534) {
      options->port = static_cast<int>(port);
    } else {
      LogMessage("The Port \"%s\" is not a number from 1 to 65534, using %d.", portText.c_str(), DEFAULT_PORT);
    }
  }

  if (options->databasePath.empty()) {
    LogMessage("The Database Path is empty, it must be setup correctly!");
    return false;
  }
  if (options->databasePath.back() != '/') options->databasePath += '/';
  return true;
}

StationOptions& Options() {
  static StationOptions* options = new StationOptions;
  return *options;
}

bool ReadOptions() { return ReadOptions(&Options()); }
