#pragma once
// The demo library of ./run (and of the server's tests): a database describing the media files
// below one folder, with ratings, categories and presets.
#include <string>

// Scans musicFolder and saves databaseFile. File i (in scan order) gets rating 1 + i % 2, the
// genre i % 3 ("Rock", "Jazz", "Ambient") and the mood i % 2 ("Calm", "Lively"). Presets: "Best"
// (rating 1 only) and "Rock" (genre Rock). Throws the core's Exception on failure.
void WriteDemoDatabase(const std::string& databaseFile, const std::string& musicFolder);
