#pragma once
// The readable title of a song: from its ID3v1 tag, its Vorbis ARTIST and TITLE comments, or its
// file name. The title is sent to Icecast as the stream's "song" metadata.
#include <functional>
#include <string>

class PlayerNotificationAdapter;

// Reads the title of the song at path, open on fd (ext: the extension as found, e.g. ".mp3"),
// by position, so fd's offset stays; when a title was found and sendTitle is given, hands it the
// title in UTF-8. Never fails: a song that cannot be read only loses its title.
std::string ReadSongInfo(int fd, const std::string& path,
                         const std::function<void(const std::string&)>& sendTitle,
                         const std::string& ext, PlayerNotificationAdapter* adapter);
