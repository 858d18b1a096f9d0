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
#include <stdexcept>
#include <string>

#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "station/Log.h"
#include "station/server/Jukebox.h"
#include "util/Format.h"

ProtocolServer::ProtocolServer(ServerOptions options)
    : context(std::make_shared<ServerContext>(std::move(options))) {}

ProtocolServer::~ProtocolServer() { Stop(); }

bool ProtocolServer::Start() {
  if (!ListenTcp(context->options.port, &listener)) {
    LogMessage("Error: can not create server socket");
    return false;
  }
  // Never blocks in accept when a client vanished between poll and accept: stopping must not hang.
  ::fcntl(listener.Fd(), F_SETFL, ::fcntl(listener.Fd(), F_GETFL) | O_NONBLOCK);
  port = LocalPort(listener.Fd());
  connections = std::make_shared<ConnectionTable>(context->options.connections, wake);
  refusals = std::make_shared<RefusalLog>(context->options.connections.refusalLogInterval,
                                          context->options.connections.refusalFullLines, wake);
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
  refusals.reset();  // what it still counts is written now
  // The streams end with the server rather than being cut off by the exit.
  for (ServiceMap::Ptr& service : context->services.Clear()) service.reset();
}

void ProtocolServer::ListenerThread() {
  while (!stopping) {
    // Handshakes past their deadline are cut, refusals counted long enough are written, and the
    // listener wakes for the next deadline of either.
    const int cutIn = connections->CutOverdue();
    const int writeIn = refusals->Flush();
    const int timeout = cutIn < 0 ? writeIn : writeIn < 0 ? cutIn : std::min(cutIn, writeIn);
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
    IPv4Endpoint peer;
    try {
      socket = AcceptTcp(listener, &peer);
    } catch (const CSockException&) {
      const int error = errno;
      // Out of descriptors or the like: give the running connections time to end.
      if (error != EAGAIN && error != EWOULDBLOCK)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    Admit(std::move(socket), peer.address);
  }
}

void ProtocolServer::Admit(Socket socket, uint32_t address) {
  const int fd = socket.Fd();
  if (!connections->Admit(fd, address)) return;  // stopping: the socket closes
  try {
    connectionThreads.Start([connections = connections, refusals = refusals, context = context,
                             socket = std::move(socket), address]() mutable {
      ConnectionThread(connections, refusals, context, std::move(socket), address);
    });
  } catch (const std::system_error&) {
    connections->Remove(fd);  // the socket closed with the thread that never started
  }
}

namespace {

// A proof that matches no password the command may use.
class PasswordRefused : public std::runtime_error {
public:
  PasswordRefused() : std::runtime_error("Error: Authentication failed (wrong password)") {}
};

// The log line of a failure: its text after one "Error: ", which some texts bring themselves.
std::string ErrorLine(const std::string& text) {
  const std::string prefix = "Error: ";
  return text.rfind(prefix, 0) == 0 ? text : prefix + text;
}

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
    throw PasswordRefused();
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
                                      std::shared_ptr<RefusalLog> refusals,
                                      std::shared_ptr<ServerContext> context, Socket socket,
                                      uint32_t peer) {
  const int fd = socket.Release();  // closed by the table, under its lock
  const std::string owner = FormatOwnerAddress(peer);
  const std::string address = owner.substr(0, owner.size() - 1);  // without its blank
  bool proven = false;
  std::string failure;
  std::string kind;  // how a failure before the proof is counted
  try {
    // Whether the client has begun decides which handshake gives way first when too many wait.
    pollfd first{fd, POLLIN, 0};
    const int wait = static_cast<int>(context->options.connections.handshakeTimeout.count());
    if (::poll(&first, 1, wait) > 0 && (first.revents & POLLIN)) connections->Begun(fd);
    RunConnection(*context, fd, owner, [&] { return proven = connections->HandshakeDone(fd); });
  } catch (const PasswordRefused& e) {
    failure = ErrorLine(e.what());
    kind = "wrong password";
  } catch (const HandshakeRefused& e) {
    failure = ErrorLine(e.what());
    kind = "wrong header or version";
  } catch (const CSockException& e) {
    kind = "socket exception (code " + std::to_string(e.GetCode()) + ")";
    failure = ErrorLine(kind);
  } catch (const std::exception& e) {
    failure = ErrorLine(e.what());
    kind = "other failure";
  }
  const ConnectionLimits& limits = context->options.connections;
  switch (connections->Close(fd)) {
    case ConnectionTable::CutShort::TooSlow:
      refusals->Refused(address,
                        FormatText("Error: the handshake from %s was not completed within %g seconds",
                                   address.c_str(), limits.handshakeTimeout.count() / 1000.0),
                        "not completed in time");
      break;
    case ConnectionTable::CutShort::Crowded:
      refusals->Refused(address,
                        "Error: the handshake from " + address +
                            " was cut short: too many handshakes at once",
                        "cut short: too many handshakes at once");
      break;
    case ConnectionTable::CutShort::CrowdedAddress:
      refusals->Refused(address,
                        FormatText("Error: the handshake from %s was cut short: a newer one came "
                                   "while %d from that address were under way",
                                   address.c_str(), limits.handshakesPerAddress),
                        "cut short: too many handshakes from the address");
      break;
    case ConnectionTable::CutShort::No:
      if (failure.empty()) break;
      if (proven)
        LogMessage("%s", failure.c_str());
      else
        refusals->Refused(address, failure, kind);
      break;
  }
}
