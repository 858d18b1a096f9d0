#pragma once
// How zubPlayer reaches its jukebox service, kept in its settings (program "zubPlayer").
#include <cstdint>
#include <string>

#include "client/StoredValues.h"
#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"

class Settings;

// The ports a client can use: the server's port and the push port right above it.
constexpr int32_t MIN_PORT = 1;
constexpr int32_t MAX_PORT = 65534;
inline bool IsUsablePort(long port) { return port >= MIN_PORT && port <= MAX_PORT; }

// The number at the start of a port text: blanks skipped, an optional sign, the digits up to
// the first other character; 0 when there are none. Values beyond int32 saturate.
long ParsePortText(const std::string& text);

struct CConnectionSettings {
  std::string Server = "localhost";
  int32_t Port = DEFAULT_PORT;
  std::string Mountpoint = "stream";
  std::string Database = "zubManager";
  std::string Password;  // plain in memory, stored only in its hexadecimal form
  int32_t AutoFillThreshold = 10;
  int32_t Timer = 45;

  // A missing value gives its default; so does a stored Port that is not a usable port. The
  // password is stored in its hexadecimal form made with key.
  void Load(const Settings& config, const ScrambleKey& key);
  void Save(Settings& config, const ScrambleKey& key) const;
  // The seven values as Save writes them.
  StoredValues Stored(const ScrambleKey& key) const;

  bool operator==(const CConnectionSettings&) const = default;
};

// The two values that zubAdmin also writes for the zubPlayer of its machine: Port, and Password
// in its hexadecimal form made with key.
void SaveServerAccess(Settings& config, int32_t port, const std::string& password, const ScrambleKey& key);

// The scrambler's key of this machine (the machine setting, else the built-in table).
ScrambleKey ReadScrambleKey();
