#pragma once
// The readable title of a song: from its ID3v1 tag, its Vorbis ARTIST and TITLE comments, or its
// file name. The title is sent to Icecast as the stream's "song" metadata.
#include <shout/shout.h>

#include <string>

class PlayerNotificationAdapter;

// Reads the title of the song at path, open on fd (ext: the extension as found, e.g. ".mp3"),
// by position, so fd's offset stays; when shout is not null and a title was found, sends it as
// metadata. Never fails: a song that cannot be read only loses its title.
std::string ReadSongInfo(int fd, const std::string& path, shout_t* shout, const std::string& ext,
                         PlayerNotificationAdapter* adapter);
