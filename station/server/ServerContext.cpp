#include "station/server/ServerContext.h"

#include <cstdio>
#include <ctime>

#include "station/Shutdown.h"
#include "station/stream/StreamPlayer.h"

ServerContext::ServerContext(ServerOptions options)
    : options(std::move(options)),
      pauseStreams(std::make_shared<EncodedPauseStreams>()),
      makePlayer([streams = pauseStreams](const CStreamSettings& settings,
                                          PlayerNotificationAdapter* adapter) {
        return std::unique_ptr<Player>(
            new StreamPlayer(settings, adapter, StreamTimings(), streams));
      }),
      now([] { return static_cast<int64_t>(std::time(nullptr)); }),
      powerOff([] { ShutdownWindows(); }) {}

double ServerContext::NextReal() {
  std::lock_guard<std::mutex> lock(randomMutex);
  return random.NextReal();
}

std::string FormatOwnerAddress(const uint8_t address[4]) {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d ", address[0], address[1], address[2],
                address[3]);
  return text;
}
