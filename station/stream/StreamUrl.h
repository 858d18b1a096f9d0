#pragma once
// Splitting the stream URL "http://host:port/mount" of the stream settings.
#include <string>

class PlayerNotificationAdapter;

struct StreamUrlParts {
  std::string host;
  int port = 0;       // 0 when the port text is not a number or lies outside 1-65535
  std::string mount;  // begins with "/"
};

// Fails (false, with OnError "Invalid URL, must be of the form http://server:port/mountpoint")
// when the URL lacks "http://", the ":" before the port or the "/" after it.
bool ParseStreamUrl(const std::string& url, StreamUrlParts* parts,
                    PlayerNotificationAdapter* adapter);
