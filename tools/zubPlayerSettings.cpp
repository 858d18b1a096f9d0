// Points zubPlayer's settings at a local jukebox (used by ./run):
//   zubPlayerSettings <zubStation port> <Icecast URL> < password
// The client password comes on standard input so that it never shows in a process list. The
// other values the user chose in zubPlayer are kept.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "client/ConnectionSettings.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
  const long port = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (!IsUsablePort(port)) {
    std::fprintf(stderr, "usage: %s <zubStation port> <Icecast URL> < password\n", argv[0]);
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);

  Settings settings("zubPlayer");
  const ScrambleKey key = ReadScrambleKey();
  CConnectionSettings connection;
  connection.Load(settings, key);
  connection.Server = "127.0.0.1";
  connection.Port = static_cast<int32_t>(port);
  connection.Mountpoint = "stream";
  connection.Database = "zubManager";
  connection.Password = password;
  connection.Save(settings, key);
  CStreamSettings stream;
  LoadStreamSettings(stream, settings);
  stream.StreamUrl = argv[2];
  SaveStreamSettings(stream, settings);
  if (!settings.Flush()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], settings.Failure().c_str());
    return 1;
  }
  return 0;
}
