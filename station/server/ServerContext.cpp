/*
 * Builds the shared server state: a player factory whose players share one pause-encoding cache,
 * the wall clock in seconds, the power-off action and a random generator behind a mutex.
 */
#include "station/server/ServerContext.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "station/Shutdown.h"
#include "station/stream/StreamPlayer.h"

ServerContext::ServerContext(ServerOptions options)
    : options(std::move(options)),
      // One kept pause encoding for every player of the server, room for one a service: idle
      // services transcode nothing.
      makePlayer([streams = std::make_shared<EncodedPauseStreams>(
                      EncodedPauseStreams::RETRY_AFTER, EncodedPauseStreams::MAX_BYTES,
                      static_cast<size_t>(std::max(this->options.maxServices, 1)))](
                     const CStreamSettings& settings, PlayerNotificationAdapter* adapter) {
        return std::unique_ptr<Player>(
            new StreamPlayer(settings, adapter, StreamTimings(), streams));
      }),
      now([] { return static_cast<int64_t>(std::time(nullptr)); }),
      powerOff([] { ShutdownWindows(); }) {}

// Services on several connection threads draw from one generator, so each draw is serialized.
double ServerContext::NextReal() {
  std::lock_guard<std::mutex> lock(randomMutex);
  return random.NextReal();
}

std::string FormatOwnerAddress(uint32_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u ", address >> 24, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return text;
}
