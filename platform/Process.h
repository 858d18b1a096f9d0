#pragma once
// Runs outside programs by argument vector (posix_spawnp; no shell ever sees the arguments).
#include <string>
#include <vector>

// Starts argv[0] (searched on PATH) with standard input from /dev/null, the default signal
// dispositions and an empty signal mask, and waits for it. With output, its standard output is
// collected there. Returns the exit status (0-255), 128 + the signal number when a signal ended
// it, or -1 when it could not be started (errno tells why).
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
