#pragma once
// The readable title of a song: from its ID3v1 tag, its Vorbis ARTIST and TITLE comments, or its
// file name. The title is sent to Icecast as the stream's "song" metadata.
#include <shout/shout.h>

#include <string>

class PlayerNotificationAdapter;

// Reads the title of the file at path (ext: the extension as found, e.g. ".mp3") and, when
// shout is not null and a title was found, sends it as metadata. Never fails: a file that
// cannot be read only loses its title.
std::string ReadSongInfo(const std::string& path, shout_t* shout, const std::string& ext,
                         PlayerNotificationAdapter* adapter);
