#pragma once
#include <string>

// Where the service and power-off layers find the system's files.

// The root folder of service files: ZUB_SYSTEM_ROOT (tests move it), else "" for "/".
std::string SystemRoot();
// True when systemd runs: <root>/run/systemd/system exists.
bool SystemdRuns();
