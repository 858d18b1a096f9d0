#pragma once
// zubStation's settings (program "zubStation": the machine file zubAdmin writes, or the user's).
#include <string>

#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"
#include "protocol/StreamSettings.h"

// What the jukebox server takes from the settings (its options add their own bounds).
struct ServerSettings {
  std::string adminPassword;    // plain text
  std::string userPassword;     // plain text; the clients' password
  std::string icecastPassword;  // plain text; the Icecast source password
  std::string databasePath;     // ends with '/'
  int port = DEFAULT_PORT;      // 1-65534; pushes go to the client on port + 1
  // This machine's Icecast: no other address or port ever gets the Icecast password.
  std::string icecastAddress = DEFAULT_ICECAST_ADDRESS;  // IPv4, dotted
  int icecastPort = DEFAULT_ICECAST_PORT;
};

struct StationOptions : ServerSettings {
  ScrambleKey scrambleKey = DefaultScrambleTable();  // what the stored passwords were read with
  bool scrambleTableInvalid = false;                 // a ScrambleTable setting was refused
};

// The scrambler's key of this machine (see protocol/Scrambler.h); *invalid as there.
ScrambleKey ReadScrambleKey(bool* invalid = nullptr);

// Reads the values. An empty DatabasePath is logged and gives false; a Port outside 1-65534, an
// IcecastPort outside 1-65535 (or no number) or an IcecastAddress that is no IPv4 address is
// logged and replaced by its default.
bool ReadOptions(StationOptions* options);
// Fills the options of the running service, Options().
bool ReadOptions();
// The options the service read at its start. Never destroyed, so threads still running while
// the process ends can use them.
StationOptions& Options();
