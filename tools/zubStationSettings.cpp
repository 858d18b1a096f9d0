// Writes zubStation's settings for a local run:
//   zubStationSettings <database folder> <port> <Icecast port> [<Icecast address>]
// The Icecast address is 127.0.0.1 unless given.
// The user, admin and Icecast passwords come on standard input, one a line, so that they never
// show in a process list. They are stored in their scrambled form only.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/Settings.h"
#include "protocol/Scrambler.h"
#include "station/Options.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: %s <database folder> <port> <Icecast port> [<Icecast address>] < passwords\n",
                 argv[0]);
    return 2;
  }
  std::string user, admin, icecast;
  std::getline(std::cin, user);
  std::getline(std::cin, admin);
  std::getline(std::cin, icecast);
  const ScrambleKey key = ReadScrambleKey();
  Settings settings("zubStation");
  settings.Write("DatabasePath", std::string(argv[1]));
  settings.Write("Port", std::strtol(argv[2], nullptr, 10));
  settings.Write("IcecastPort", std::strtol(argv[3], nullptr, 10));
  settings.Write("IcecastAddress", std::string(argc == 5 ? argv[4] : DEFAULT_ICECAST_ADDRESS));
  settings.Write("UserPassword", ScrambleToHex(user, key));
  settings.Write("AdminPassword", ScrambleToHex(admin, key));
  settings.Write("IcecastPassword", ScrambleToHex(icecast, key));
  if (!settings.Flush()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], settings.Failure().c_str());
    return 1;
  }
  return 0;
}
