#include "station/server/ProtocolServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>

#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "station/Log.h"
#include "station/server/Jukebox.h"

// The connection threads of one server: counted, so that stopping can wait for them, and their
// sockets known, so that stopping can cut them short.
struct ProtocolServer::Connections {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> fds;
  bool stopping = false;
};

ProtocolServer::ProtocolServer(ServerOptions options)
    : context(std::make_shared<ServerContext>(std::move(options))),
      connections(std::make_shared<Connections>()) {}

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
  if (::pipe2(wakeFds, O_CLOEXEC) != 0) {
    listener.Close();
    LogMessage("Error: can not create server socket");
    return false;
  }
  listenerThread = std::thread(&ProtocolServer::ListenerThread, this);
  return true;
}

void ProtocolServer::Stop() {
  if (listenerThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(connections->mutex);
      connections->stopping = true;
    }
    connections->changed.notify_all();
    const char byte = 0;
    (void)!::write(wakeFds[1], &byte, 1);
    listenerThread.join();
  }
  listener.Close();
  for (int& fd : wakeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  {
    std::unique_lock<std::mutex> lock(connections->mutex);
    connections->stopping = true;
    for (int fd : connections->fds) ::shutdown(fd, SHUT_RDWR);
    connections->changed.wait(lock, [this] { return connections->fds.empty(); });
  }
  // The streams end with the server rather than being cut off by the exit.
  for (ServiceMap::Ptr& service : context->services.Clear()) service.reset();
}

void ProtocolServer::ListenerThread() {
  const int maxConnections = context->options.maxConnections;
  for (;;) {
    {
      // Bounded: beyond the limit, clients wait in the listen queue.
      std::unique_lock<std::mutex> lock(connections->mutex);
      connections->changed.wait(lock, [&] {
        return connections->stopping ||
               static_cast<int>(connections->fds.size()) < maxConnections;
      });
      if (connections->stopping) return;
    }
    pollfd fds[2] = {{listener.Fd(), POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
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
    std::lock_guard<std::mutex> lock(connections->mutex);
    const int fd = socket.Fd();
    connections->fds.insert(fd);
    try {
      std::thread(&ProtocolServer::ConnectionThread, connections, context, std::move(socket))
          .detach();
    } catch (const std::system_error&) {
      connections->fds.erase(fd);  // the socket closed with the thread that never started
    }
  }
}

namespace {

// Which password a proof must show. Administration codes need AdminPassword when one is set;
// the other codes take UserPassword or AdminPassword. The matching password is returned (it
// proves the pushes to this client); false when none matches.
bool CheckAccess(const ServerOptions& options, const HandshakeRequest& request,
                 std::string* matched) {
  const std::string& admin = options.adminPassword;
  const std::string& user = options.userPassword;
  if (IsAdminCommand(request.command)) {
    const std::string& needed = admin.empty() ? user : admin;
    *matched = needed;
    return request.ProvesPassword(needed);
  }
  if (request.ProvesPassword(user)) {
    *matched = user;
    return true;
  }
  if (!admin.empty() && request.ProvesPassword(admin)) {
    *matched = admin;
    return true;
  }
  return false;
}

void RunConnection(ServerContext& context, int fd) {
  uint8_t peer[4] = {0, 0, 0, 0};
  PeerAddress(fd, peer);
  const std::string address = FormatOwnerAddress(peer);

  const HandshakeRequest request = ReceiveCommandHandshake(fd);
  std::string password;
  if (!CheckAccess(context.options, request, &password)) {
    SendAuthResult(fd, AUTH_WRONG_PASSWORD);
    throw std::runtime_error("Error: Authentication failed (wrong password)");
  }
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
      // As for a service that has not been opened: nothing to do (a restart deletes nothing).
      SendAuthResult(fd, AUTH_OK);
      if (request.command == CMD_RESTART_SERVICE) SendInt(fd, 0);
      return;
    }
  }
  std::string ownerHost;
  if (!service->notifier->Claim(request.senderHost, address, password, &ownerHost)) {
    SendAuthResult(fd, AUTH_WRONG_SERVICE);
    SendString(fd, ownerHost);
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

void ProtocolServer::ConnectionThread(std::shared_ptr<Connections> connections,
                                      std::shared_ptr<ServerContext> context, Socket socket) {
  try {
    RunConnection(*context, socket.Fd());
  } catch (const CSockException& e) {
    LogMessage("Error: socket exception (code %d)", e.GetCode());
  } catch (const std::exception& e) {
    LogMessage("Error: %s", e.what());
  }
  std::lock_guard<std::mutex> lock(connections->mutex);
  connections->fds.erase(socket.Fd());
  socket.Close();
  connections->changed.notify_all();
}
