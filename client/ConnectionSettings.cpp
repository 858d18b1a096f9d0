#include "client/ConnectionSettings.h"

#include <cctype>
#include <climits>

#include "platform/Settings.h"
#include "protocol/Scrambler.h"

long ParsePortText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
  if (value > INT32_MAX) value = INT32_MAX;
  return negative ? -value : value;
}

namespace {
int32_t ReadInt(const Settings& config, const char* name, int32_t def) {
  const long value = config.ReadLong(name, def);
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : def;
}
}  // namespace

void CConnectionSettings::Load(const Settings& config, const ScrambleKey& key) {
  const CConnectionSettings defaults;
  Server = config.ReadString("Server", defaults.Server);
  // Port + 1 must be a port too; a stored value outside that range is never used.
  const long port = config.ReadLong("Port", defaults.Port);
  Port = IsUsablePort(port) ? static_cast<int32_t>(port) : defaults.Port;
  Mountpoint = config.ReadString("Mountpoint", defaults.Mountpoint);
  Database = config.ReadString("Database", defaults.Database);
  Password = UnscrambleHex(config.ReadString("Password", ""), key);
  AutoFillThreshold = ReadInt(config, "AutoFillThreshold", defaults.AutoFillThreshold);
  Timer = ReadInt(config, "Timer", defaults.Timer);
}

void CConnectionSettings::Save(Settings& config, const ScrambleKey& key) const {
  config.Write("Server", Server);
  SaveServerAccess(config, Port, Password, key);
  config.Write("Mountpoint", Mountpoint);
  config.Write("Database", Database);
  config.Write("AutoFillThreshold", AutoFillThreshold);
  config.Write("Timer", Timer);
}

void SaveServerAccess(Settings& config, int32_t port, const std::string& password, const ScrambleKey& key) {
  config.Write("Port", port);
  config.Write("Password", ScrambleToHex(password, key));
}

ScrambleKey ReadScrambleKey() {
  return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME));
}
