#pragma once
// The silence the stream player sends while nothing plays. It is opened by its bare name in the
// service's working folder, so installing the service puts a copy there.
#include <string>

inline constexpr const char* PAUSE_FILE_NAME = "__zubStationPauseStream__.mp3";

// The pause file that belongs to the program at programPath: beside it (a build folder) or in
// ../share/zubStation (an installed program). Empty when there is none.
std::string FindPauseFile(const std::string& programPath);

// Copies the program's pause file into folder (whole or not at all); false when there is no
// pause file or the copy failed.
bool InstallPauseFile(const std::string& programPath, const std::string& folder);
