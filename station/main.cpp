// zubStation: the jukebox server.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "station/Service.h"

// ==== Listener hooks: the jukebox server's part (station/server/) ====
#if __has_include("station/server/Listener.h")
#include "station/Options.h"
#include "station/server/Listener.h"
#endif

static StationHooks ListenerHooks() {
  StationHooks hooks;
#if __has_include("station/server/Listener.h")
  hooks.startListener = [] {
    const StationOptions& read = Options();
    ServerOptions options;
    options.adminPassword = read.adminPassword;
    options.userPassword = read.userPassword;
    options.icecastPassword = read.icecastPassword;
    options.databasePath = read.databasePath;
    options.port = read.port;
    StartListener(options);
  };
  hooks.stopListener = [] { StopListener(); };
#endif
  return hooks;
}
// ==== End of the listener hooks ====

int main(int argc, char** argv) {
  // Sockets send with MSG_NOSIGNAL; a closed pipe must not end the service either.
  ::signal(SIGPIPE, SIG_IGN);
  const int code = StationMain(argc, argv, ListenerHooks());
  // Connection, notifier and streaming threads may still run: end without destroying the
  // globals they use.
  std::fflush(nullptr);
  std::quick_exit(code);
}
