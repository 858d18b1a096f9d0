#pragma once
// Opening a song for the stream. A song is whatever the database named when it was made; by the
// time it plays the name may belong to a FIFO, a device or a folder, whose open could wait for
// ever or never end. Only regular files are played: everything that reads the song (its title,
// the audio checks, the decoder) reads this one descriptor, never the name again.
#include <string>

#include "platform/UniqueFd.h"

// The song, open for reading (blocking reads, close-on-exec, at its start). None when it cannot be
// opened or is no regular file; error then says so with the path: "Cannot open <path>: <reason>"
// or "Cannot play <path>: it is not a regular file".
UniqueFd OpenSongFile(const std::string& path, std::string* error);
