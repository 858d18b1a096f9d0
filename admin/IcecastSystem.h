#pragma once
// Where Debian's Icecast keeps its configuration, and whether it starts at boot. Paths lie below
// SystemRoot(), which tests move.
#include <optional>
#include <string>

// zubAdmin's machine setting that names icecast.xml in place of Debian's.
inline constexpr const char* ICECAST_CONFIG_SETTING = "IcecastConfigFile";

// The machine setting IcecastConfigFile of zubAdmin; else CONFIGFILE of /etc/default/icecast2 (a
// relative one below "/", where the init script starts Icecast); else /etc/icecast2/icecast.xml.
std::string IcecastConfigPath();
std::string IcecastDefaultsPath();

// The last plain assignment of name in a shell fragment such as /etc/default/icecast2
// (NAME=value, "value" or 'value'); nullopt when there is none or it needs a shell to be read
// ($, `, \).
std::optional<std::string> ShellAssignment(const std::string& fragment, const std::string& name);

// Makes Icecast start at boot: older packages say ENABLE=false in /etc/default/icecast2, newer
// ones install the service disabled. Returns what was done, for the user ("" when Icecast was
// enabled already); *error gets the text of a failure.
std::string EnableIcecastAtBoot(std::string* error);
