/*
 * Keeps at most one protocol server for the process behind a mutex, and starting again while one
 * runs succeeds without opening a second socket.
 */
#include "station/server/Listener.h"

#include <memory>
#include <mutex>

#include "station/server/ProtocolServer.h"

namespace {
std::mutex serverMutex;
std::unique_ptr<ProtocolServer> server;
}  // namespace

bool StartListener(const ServerOptions& options) {
  std::lock_guard<std::mutex> lock(serverMutex);
  if (server) return true;
  auto started = std::make_unique<ProtocolServer>(options);
  if (!started->Start()) return false;
  // The server is stored only after Start succeeded, so a failed start leaves none and a later
  // call tries again.
  server = std::move(started);
  return true;
}

void StopListener() {
  std::unique_ptr<ProtocolServer> stopping;
  {
    std::lock_guard<std::mutex> lock(serverMutex);
    stopping = std::move(server);
  }
  // Stopped outside the lock, so a slow shutdown does not hold up a concurrent StartListener.
  if (stopping) stopping->Stop();
}
