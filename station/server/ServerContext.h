#pragma once
// What every part of the jukebox server shares: its options, the service map, the one random
// generator, the clock and the way stream players are made.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/MersenneTwister.h"
#include "core/Player.h"
#include "protocol/StreamSettings.h"
#include "station/Options.h"
#include "station/server/CommandTurns.h"
#include "station/server/ConnectionTable.h"
#include "station/server/ServiceMap.h"

struct ServerOptions : ServerSettings {
  // Bounds that keep one client from exhausting the server.
  ConnectionLimits connections;
  CommandTurnLimits commandTurns;  // per service
  int maxServices = 100;
  int maxQueueLength = MAX_QUEUE_LENGTH;
  int maxAutoFillThreshold = 1000;
  // How long a command waits for the acknowledgement of a push on its way (HoldPushes): whoever
  // answers at the owner's push port may never send one.
  std::chrono::milliseconds pushAcknowledgementWait{2000};
};

// Builds the player of a service; the player takes ownership of the adapter.
using PlayerFactory =
    std::function<std::unique_ptr<Player>(const CStreamSettings&, PlayerNotificationAdapter*)>;

class ServerContext {
public:
  explicit ServerContext(ServerOptions options);
  ServerContext(const ServerContext&) = delete;
  ServerContext& operator=(const ServerContext&) = delete;

  const ServerOptions options;
  ServiceMap services;

  // Stream players by default; tests put a stand-in here.
  PlayerFactory makePlayer;
  // Seconds since 1970; tests move time forward.
  std::function<int64_t()> now;
  // Powers the machine off (the sleep timer, CMD_SHUTDOWN_MACHINE).
  std::function<void()> powerOff;
  // Milliseconds the sleep timer waits before powering off.
  int powerOffDelayMs = 5000;

  // The one random generator, shared by every service.
  double NextReal();

private:
  std::mutex randomMutex;
  MersenneTwister random;
};

// "%d.%d.%d.%d " of an IPv4 address (most significant byte first: 127.0.0.1 is 0x7F000001).
std::string FormatOwnerAddress(uint32_t address);
