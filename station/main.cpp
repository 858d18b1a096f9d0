// zubStation: the jukebox server.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "station/Options.h"
#include "station/Service.h"
#include "station/server/Listener.h"

namespace {

// What the service shell starts once its options are read, and stops at the stop request.
StationHooks ListenerHooks() {
  StationHooks hooks;
  hooks.startListener = [] {
    ServerOptions options;
    static_cast<ServerSettings&>(options) = Options();
    StartListener(options);
  };
  hooks.stopListener = [] { StopListener(); };
  return hooks;
}

}  // namespace

int main(int argc, char** argv) {
  // Sockets send with MSG_NOSIGNAL; a closed pipe must not end the service either.
  ::signal(SIGPIPE, SIG_IGN);
  const int code = StationMain(argc, argv, ListenerHooks());
  // Connection, notifier and streaming threads may still run: end without destroying the
  // globals they use.
  std::fflush(nullptr);
  std::quick_exit(code);
}
