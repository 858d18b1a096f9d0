#pragma once
// zubStation's settings as zubAdmin edits them (machine scope, read like zubStation reads them:
// the user's file first), zubStation's Icecast password, and the port and password of the
// zubPlayer of the user at the desk.
#include <cstdint>
#include <initializer_list>
#include <string>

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
// "" when every file may be replaced; else a text that says that what needs root rights.
std::string RightsError(const std::string& what, std::initializer_list<std::string> files);
// The same for the server settings.
std::string MachineRightsError();
std::string WriteServerSettings(const CServerSettings& settings, const ScrambleKey& key);
std::string WriteIcecastPassword(const std::string& sourcePassword, const ScrambleKey& key);
// zubPlayer's Port and Password for the user who started zubAdmin (through sudo or pkexec: that
// user, as that user), in the user scope.
std::string WriteClientSettings(int32_t port, const std::string& password, const ScrambleKey& key);
