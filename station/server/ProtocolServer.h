#pragma once
// zubStation's TCP front: one listener thread accepts clients on Port, one thread per connection
// runs the handshake, finds or creates the named service and executes one command on it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/WakeEvent.h"
#include "protocol/Wire.h"
#include "station/server/ConnectionTable.h"
#include "station/server/ConnectionThreads.h"
#include "station/server/RefusalLog.h"
#include "station/server/ServerContext.h"

class CJukebox;

// One command on a service; true when the connection must delete the service afterwards.
bool DispatchCommand(CJukebox& service, int fd, int32_t code);
// The administration codes (10000 and above).
void AdminCommand(ServerContext& context, int32_t code, int fd);
// One service record of CMD_LIST_SERVICES.
void SendJukeboxInfo(int fd, CJukebox& service);
// Takes a service that has neither a database nor a player out of the map: a name alone, or an
// open that failed, must not leave a service (and its thread) behind.
void EndServiceIfEmpty(ServerContext& context, const ServiceMap::Ptr& service);

class ProtocolServer {
public:
  explicit ProtocolServer(ServerOptions options);
  ~ProtocolServer();  // Stop()
  ProtocolServer(const ProtocolServer&) = delete;
  ProtocolServer& operator=(const ProtocolServer&) = delete;

  ServerContext& Context() { return *context; }

  // Listens on the port of the options (0: a free one) and starts the listener thread. False
  // (logged) when the port cannot be opened.
  bool Start();
  // The port actually listened on.
  int Port() const { return port; }
  // Stops accepting, cuts open connections short, waits for them, then ends every service.
  void Stop();

private:
  void ListenerThread();
  // Takes a new connection in and starts its thread. address: the peer's, as accepted (most
  // significant byte first); it goes with the connection, as its socket may no longer tell it.
  void Admit(Socket socket, uint32_t address);
  static void ConnectionThread(std::shared_ptr<ConnectionTable> connections,
                               std::shared_ptr<RefusalLog> refusals,
                               std::shared_ptr<ServerContext> context, Socket socket,
                               uint32_t address);

  std::shared_ptr<ServerContext> context;
  WakeEvent wake;  // wakes the listener: stopping, a command slot came free, a refusal counted
  std::shared_ptr<ConnectionTable> connections;
  std::shared_ptr<RefusalLog> refusals;
  Socket listener;
  std::atomic<bool> stopping{false};
  int port = -1;
  std::thread listenerThread;
  ConnectionThreads connectionThreads;  // last: joined before the rest goes
};
