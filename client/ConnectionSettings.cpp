/*
 * Parses port text and moves CConnectionSettings between the program's settings store and memory.
 * Load reads each value with the struct's defaults as fallbacks and rejects out-of-range ports and
 * integers. Save writes the list Stored builds, whose Port and Password entries come from the same
 * helper SaveServerAccess uses, so both write them alike. The password reaches the store only in
 * the scrambled hexadecimal form made with the machine's key.
 */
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
  // Accumulation stops once value passes INT32_MAX. For "99999999999", value stops at 9999999999
  // after ten digits and is then clamped to 2147483647.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
  if (value > INT32_MAX) value = INT32_MAX;
  // A sign with no digits gives 0. "-80" gives -80, which IsUsablePort then rejects.
  return negative ? -value : value;
}

namespace {
int32_t ReadInt(const Settings& config, const char* name, int32_t def) {
  const long value = config.ReadLong(name, def);
  // A stored value outside int32 falls back to def rather than being truncated.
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

namespace {
StoredValues StoredServerAccess(int32_t port, const std::string& password, const ScrambleKey& key) {
  return {{"Port", std::to_string(port)}, {"Password", ScrambleToHex(password, key)}};
}
}  // namespace

void CConnectionSettings::Save(Settings& config, const ScrambleKey& key) const { WriteValues(config, Stored(key)); }

StoredValues CConnectionSettings::Stored(const ScrambleKey& key) const {
  StoredValues values = StoredServerAccess(Port, Password, key);
  // Server goes in front and the rest after, giving the order Server, Port, Password, Mountpoint,
  // Database, AutoFillThreshold, Timer.
  values.insert(values.begin(), {"Server", Server});
  values.insert(values.end(), {{"Mountpoint", Mountpoint},
                               {"Database", Database},
                               {"AutoFillThreshold", std::to_string(AutoFillThreshold)},
                               {"Timer", std::to_string(Timer)}});
  return values;
}

void SaveServerAccess(Settings& config, int32_t port, const std::string& password, const ScrambleKey& key) {
  WriteValues(config, StoredServerAccess(port, password, key));
}

ScrambleKey ReadScrambleKey() {
  // The key comes from the machine-wide setting of the scrambler's program, turned into a key by
  // ScrambleKeyFromSetting.
  return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME));
}
