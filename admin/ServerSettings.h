#pragma once
// zubStation's settings as zubAdmin edits them (machine scope, read like zubStation reads them:
// the user's file first), zubStation's Icecast password, and the port and password of the
// zubPlayer of the user at the desk.
#include <cstdint>
#include <optional>
#include <string>

#include "admin/IcecastConfig.h"
#include "admin/RootRights.h"
#include "client/ConnectionSettings.h"
#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"

class Settings;

struct CServerSettings {
  std::string AdminPassword;  // plain here, stored only scrambled
  std::string UserPassword;
  std::string DatabasePath;
  int32_t Port = DEFAULT_PORT;
};

// A missing text reads as empty, a missing Port (or one that is no number) as 9898.
void ReadServerSettings(const Settings& station, const ScrambleKey& key, CServerSettings* settings);

// Each returns "" on success, else the text to show; a failed write leaves the files as they
// were.
// zubStation's machine settings file.
std::string StationMachineFile();
// RightsError for the server settings.
std::string MachineRightsError();
std::string WriteServerSettings(const CServerSettings& settings, const ScrambleKey& key);
// zubStation's IcecastPassword and, when given, where it reaches Icecast (IcecastAddress,
// IcecastPort), in one write.
std::string WriteIcecastSettings(const std::string& sourcePassword, const std::optional<IcecastListen>& listen,
                                 const ScrambleKey& key);
// Whether the machine's zubStation settings hold an IcecastPassword (zubAdmin wrote them).
bool StationHasIcecastPassword();
// Where zubStation reaches Icecast, read as zubStation reads its settings (IcecastAddress, an IPv4
// address, and IcecastPort, each else Icecast's default), as a StreamUrl.
std::string StationIcecastUrl();
// zubPlayer's Port, Password and StreamUrl (its other values stay) for the user who started
// zubAdmin (through sudo or pkexec: that user, as that user), in the user scope; *file gets the
// file written.
std::string WriteClientSettings(int32_t port, const std::string& password, const std::string& streamUrl,
                                const ScrambleKey& key, std::string* file = nullptr);
// zubPlayer's StreamUrl alone, written like WriteClientSettings.
std::string WriteClientStreamUrl(const std::string& streamUrl, std::string* file = nullptr);
// What OK in zubStation's dialog writes: zubStation's settings, then zubPlayer's port and
// password and, so that zubStation accepts its stream, the StreamUrl where zubStation reaches
// Icecast. *done gets what was written, for the user ("" when nothing was: zubPlayer is not
// written when zubStation could not be); returns "" when all was, else what could not be and why.
std::string SaveServerStep(const CServerSettings& settings, const ScrambleKey& key, std::string* done);
