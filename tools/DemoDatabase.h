#pragma once
// The demo library of ./run (and of the server's tests): a database describing the media files
// below one folder, with ratings, categories and presets.
#include <string>

// Scans musicFolder and saves databaseFile. File i (in scan order) gets rating 1 + i % 2, the
// genre i % 3 ("Rock", "Jazz", "Ambient") and the mood i % 2 ("Calm", "Lively"). Presets: "Best"
// (rating 1 only) and "Rock" (genre Rock). Throws the core's Exception on failure.
void WriteDemoDatabase(const std::string& databaseFile, const std::string& musicFolder);

// A benchmark's database of n files "song000000.mp3"... in n / 50 folders below /music, rated
// 1 + i % 6, all in genre "Rock"; the files themselves are not touched.
void WriteLargeDatabase(const std::string& databaseFile, int n);
