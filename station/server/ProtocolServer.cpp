#include "station/server/ProtocolServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "station/Log.h"
#include "station/server/Jukebox.h"

ProtocolServer::ProtocolServer(ServerOptions options)
    : context(std::make_shared<ServerContext>(std::move(options))) {}

ProtocolServer::~ProtocolServer() { Stop(); }

bool ProtocolServer::Start() {
  if (!ListenTcp(context->options.port, &listener)) {
    LogMessage("Error: can not create server socket");
    return false;
  }
  // Many clients connect at once (one connection per command): a deeper queue than the
  // listener's default keeps them from being dropped and retried a second later.
  ::listen(listener.Fd(), SOMAXCONN);
  // Never blocks in accept when a client vanished between poll and accept: stopping must not hang.
  ::fcntl(listener.Fd(), F_SETFL, ::fcntl(listener.Fd(), F_GETFL) | O_NONBLOCK);
  port = LocalPort(listener.Fd());
  connections = std::make_shared<ConnectionTable>(context->options.connections, wake);
  listenerThread = std::thread(&ProtocolServer::ListenerThread, this);
  return true;
}

void ProtocolServer::Stop() {
  if (listenerThread.joinable()) {
    stopping = true;
    wake.Signal();
    listenerThread.join();
  }
  listener.Close();
  if (connections) connections->StopAll();
  connectionThreads.JoinAll();
  // The streams end with the server rather than being cut off by the exit.
  for (ServiceMap::Ptr& service : context->services.Clear()) service.reset();
}

void ProtocolServer::ListenerThread() {
  while (!stopping) {
    // Handshakes past their deadline are cut, and the listener wakes for the next deadline.
    const int timeout = connections->CutOverdue();
    // Beyond the command limit, clients wait in the listen queue.
    const bool accepting = connections->Accepting();
    pollfd fds[2] = {{accepting ? listener.Fd() : -1, POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    connectionThreads.JoinFinished();
    if (ready < 0) continue;
    if (fds[1].revents != 0) {
      wake.Clear();
      continue;
    }
    if (fds[0].revents == 0) continue;
    Socket socket;
    try {
      socket = AcceptTcp(listener);
    } catch (const CSockException&) {
      const int error = errno;
      // Out of descriptors or the like: give the running connections time to end.
      if (error != EAGAIN && error != EWOULDBLOCK)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    Admit(std::move(socket));
  }
}

void ProtocolServer::Admit(Socket socket) {
  uint8_t peer[4] = {0, 0, 0, 0};
  PeerAddress(socket.Fd(), peer);
  const uint32_t address = uint32_t(peer[0]) << 24 | uint32_t(peer[1]) << 16 |
                           uint32_t(peer[2]) << 8 | uint32_t(peer[3]);
  bool firstRefusal = false;
  const int fd = socket.Fd();
  if (!connections->Admit(fd, address, &firstRefusal)) {
    if (firstRefusal) {
      const std::string owner = FormatOwnerAddress(peer);
      LogMessage("Error: refusing connections from %s: %d of its connections are in their "
                 "handshake already",
                 owner.substr(0, owner.size() - 1).c_str(),
                 context->options.connections.handshakesPerAddress);
    }
    return;  // the socket closes
  }
  try {
    connectionThreads.Start(
        [connections = connections, context = context, socket = std::move(socket)]() mutable {
          ConnectionThread(connections, context, std::move(socket));
        });
  } catch (const std::system_error&) {
    connections->Remove(fd);  // the socket closed with the thread that never started
  }
}

namespace {

// Which password a proof must show. Administration codes need AdminPassword when one is set;
// the other codes take UserPassword or AdminPassword. The matching password is returned (it
// proves the pushes to this client); none when none matches.
std::optional<std::string> CheckAccess(const ServerOptions& options, const HandshakeRequest& request) {
  const std::string& admin = options.adminPassword;
  const std::string& user = options.userPassword;
  if (IsAdminCommand(request.command)) {
    const std::string& needed = admin.empty() ? user : admin;
    if (request.ProvesPassword(needed)) return needed;
    return std::nullopt;
  }
  if (request.ProvesPassword(user)) return user;
  if (!admin.empty() && request.ProvesPassword(admin)) return admin;
  return std::nullopt;
}

// address: the peer's owner address text. handshakeDone: the client proved its password; false
// when its handshake was cut short meanwhile.
void RunConnection(ServerContext& context, int fd, const std::string& address,
                   const std::function<bool()>& handshakeDone) {

  const HandshakeRequest request = ReceiveCommandHandshake(fd);
  const std::optional<std::string> proven = CheckAccess(context.options, request);
  if (!proven) {
    SendAuthResult(fd, AUTH_WRONG_PASSWORD);
    throw std::runtime_error("Error: Authentication failed (wrong password)");
  }
  if (!handshakeDone()) return;
  const std::string& password = *proven;
  if (IsAdminCommand(request.command)) {
    SendAuthResult(fd, AUTH_OK);
    AdminCommand(context, request.command, fd);
    return;
  }

  // Only an open makes a service: every other command needs one that is open already.
  ServiceMap::Ptr service;
  if (request.command == CMD_OPEN_SERVICE) {
    service = context.services.FindOrCreate(
        request.service,
        [&] {
          return std::make_shared<CJukebox>(context, request.service, address,
                                            request.senderHost, password);
        },
        static_cast<size_t>(context.options.maxServices));
    if (!service) {
      LogMessage("Error: service %s refused: there are %d services already",
                 Printable(request.service).c_str(), context.options.maxServices);
      return;
    }
  } else {
    service = context.services.Find(request.service);
    if (!service) {
      // A restart has nothing to delete. Anything else must not look done: "another owner" with
      // no owner's name tells the client that the service is gone (a zubStation restarted,
      // say), so that it opens it again; a service that exists always has an owner's name.
      if (request.command == CMD_RESTART_SERVICE) {
        SendAuthResult(fd, AUTH_OK);
        SendInt(fd, 0);
      } else {
        SendAuthResult(fd, AUTH_WRONG_SERVICE);
        SendString(fd, "");
      }
      return;
    }
  }
  if (const std::optional<std::string> other =
          service->notifier->Claim(request.senderHost, address, password)) {
    SendAuthResult(fd, AUTH_WRONG_SERVICE);
    SendString(fd, *other);
    return;
  }
  SendAuthResult(fd, AUTH_OK);
  if (DispatchCommand(*service, fd, request.command)) {
    // The entry goes first; the service itself when its last user is done with it.
    context.services.Erase(request.service, service);
    service.reset();
    SendInt(fd, 0);
  } else {
    EndServiceIfEmpty(context, service);
  }
}

}  // namespace

void ProtocolServer::ConnectionThread(std::shared_ptr<ConnectionTable> connections,
                                      std::shared_ptr<ServerContext> context, Socket socket) {
  const int fd = socket.Release();  // closed by the table, under its lock
  uint8_t peer[4] = {0, 0, 0, 0};
  PeerAddress(fd, peer);
  const std::string owner = FormatOwnerAddress(peer);
  const std::string address = owner.substr(0, owner.size() - 1);  // without its blank
  std::string failure;
  try {
    RunConnection(*context, fd, owner, [&] { return connections->HandshakeDone(fd); });
  } catch (const CSockException& e) {
    failure = "Error: socket exception (code " + std::to_string(e.GetCode()) + ")";
  } catch (const std::exception& e) {
    failure = std::string("Error: ") + e.what();
  }
  switch (connections->Close(fd)) {
    case ConnectionTable::CutShort::TooSlow:
      LogMessage("Error: the handshake from %s was not completed within %g seconds",
                 address.c_str(),
                 context->options.connections.handshakeTimeout.count() / 1000.0);
      break;
    case ConnectionTable::CutShort::Crowded:
      LogMessage("Error: the handshake from %s was cut short: too many handshakes at once",
                 address.c_str());
      break;
    case ConnectionTable::CutShort::No:
      if (!failure.empty()) LogMessage("%s", failure.c_str());
      break;
  }
}
