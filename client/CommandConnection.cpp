/*
 * Opens a command connection: a TCP connect, then the handshake carrying the command code,
 * password and mountpoint, with an optional deadline covering both. It maps every way this can
 * fail to an exception whose text is meant for the user. Socket failures become CannotConnect,
 * except a closed open-service handshake, which becomes the service-not-opened text. The
 * handshake's result then selects the password, missing-service or in-use error. The two public
 * overloads differ only in whether a deadline is passed.
 */
#include "client/CommandConnection.h"

#include <optional>

#include "client/SocketDeadlines.h"
#include "protocol/Handshake.h"

namespace {

using Clock = SocketDeadlines::Clock;

Socket Open(int32_t code, const CConnectionSettings& settings, std::optional<Clock::time_point> deadline) {
  Socket socket;
  int32_t result = AUTH_OK;
  std::string owner;
  bool connected = false;
  try {
    std::function<bool()> overdue;
    // The lambda captures deadline by reference and is called only inside ConnectTcp, while this
    // frame is live. Without a deadline, overdue stays empty.
    if (deadline) overdue = [&] { return Clock::now() >= *deadline; };
    if (!ConnectTcp(settings.Server, settings.Port, &socket, overdue)) throw CSockException(CSockException::FAILED);
    // This is set after the connect so the catch can tell a refusal during the handshake from a
    // failure to reach the server.
    connected = true;
    std::optional<SocketDeadlines> watcher;
    SocketDeadlines::Watch watch;
    // Only with a deadline is a watcher armed on the socket. Otherwise watch stays
    // default-constructed, and the optional keeps any watcher alive until Disarm.
    if (deadline) watch = watcher.emplace().Arm(socket.Fd(), *deadline);
    result = SendCommandHandshake(socket.Fd(), LocalHostName(), code, settings.Password, settings.Mountpoint,
                                  &owner);
    // A false Disarm means the deadline passed during the handshake; it is raised as a time-out
    // for the catch below.
    if (!watch.Disarm()) throw CSockException(CSockException::TIMED_OUT);
  } catch (const CSockException& e) {
    // zubStation refuses an open it cannot take on (the bound on services) by closing before the
    // result: the server was reached, so it is no failure to connect.
    if (connected && code == CMD_OPEN_SERVICE && e.GetCode() == CSockException::PEER_CLOSED)
      throw std::runtime_error(ServiceNotOpenedText(settings.Mountpoint));
    // Every other socket failure, the time-out included, is shown as a failure to connect.
    throw CannotConnect();
  }
  if (result == AUTH_WRONG_PASSWORD) throw PasswordRefused();
  // A service always has an owner host when it is refused as another's: none means no service.
  if (result == AUTH_WRONG_SERVICE && owner.empty()) throw ServiceGone(settings.Mountpoint);
  if (result == AUTH_WRONG_SERVICE) throw std::runtime_error(ServiceInUseText(owner));
  return socket;
}

}  // namespace

ServiceGone::ServiceGone(const std::string& mountpoint)
    : std::runtime_error("Error: the service \"" + mountpoint + "\" does not exist on the server!") {}

std::string ServiceNotOpenedText(const std::string& mountpoint) {
  return "zubStation closed the connection while it opened the service \"" + mountpoint +
         "\", without an answer. zubStation's log on the server says why: syslog as \"zubStation\" "
         "(journalctl -t zubStation, or /var/log/syslog without journald), or, when it was started with "
         "ZUB_EVENT_LOG_FILE, that file (./run: state/zubStation.log).";
}

std::string ServiceInUseText(const std::string& ownerHost) {
  return "Error: service in use by another client (" + ownerHost + ")!";
}

Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings) {
  return Open(code, settings, std::nullopt);
}

Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings, std::chrono::milliseconds within) {
  // The deadline is fixed before connecting, so within bounds connect and handshake together. For
  // example, with 2000 ms and a connect taking 1500 ms, the handshake has 500 ms left.
  return Open(code, settings, Clock::now() + within);
}
