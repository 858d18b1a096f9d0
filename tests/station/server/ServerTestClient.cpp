/*
 * Implements the test client of zubStation's protocol and the push listener. Each TestClient
 * command opens a fresh connection through Connect, which runs the command handshake; Command
 * demands AUTH_OK, and each method then exchanges its command's messages and, where nothing is
 * replied, waits in ClosedByPeer until the server closes its end. PushListener runs one thread
 * through ServeUntilStopped: per connection it reads its settings under the mutex, answers the
 * push handshake, records the notification and acknowledges it. Each refusal, recorded
 * notification and squatted push notifies the condition variable its Wait methods block on; Gate
 * parks that thread at a hold step until released.
 */
#include "ServerTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "protocol/Handshake.h"
#include "protocol/Notifications.h"
#include "protocol/Protocol.h"
#include "tests/support/FreePort.h"

namespace {

// Shared by GetFileList, GetPlaylist and ApplyFilter, which send their acknowledgement only after
// this returns.
std::vector<Entry> ReceiveEntries(WireReader& reply) {
  std::vector<Entry> entries = ReceiveFileList(reply);
  // Nothing may be left over: the server waits for the client before it sends more.
  if (!reply.Drained()) throw std::runtime_error("the server sent more than the list");
  return entries;
}

}  // namespace

Socket ConnectFrom(const std::string& source, int port) {
  // The source address is bound before connecting so the server sees that address; the zeroed
  // sin_port of from lets the system pick the local port. Bad address text fails inet_pton and
  // throws like any other failure.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!s || ::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
      ::bind(s.Fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(s.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    throw std::runtime_error("cannot connect from " + source);
  // Disables Nagle's delay so the small integers of a handshake leave at once; a failure here is
  // ignored.
  int one = 1;
  ::setsockopt(s.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

// Only the connection itself throws; a CSockException during the handshake, such as the server
// closing early, leaves result at -1 as the header promises.
TestClient::Connection TestClient::Connect(int32_t code) const {
  Connection c;
  if (!source.empty())
    c.socket = ConnectFrom(source, port);
  else if (!ConnectTcp("127.0.0.1", port, &c.socket))
    throw std::runtime_error("connect failed");
  try {
    c.result = SendCommandHandshake(c.socket.Fd(), host, code, password, service, &c.owner);
  } catch (const CSockException&) {
    c.result = -1;
  }
  return c;
}

Socket TestClient::Command(int32_t code) const {
  Connection c = Connect(code);
  if (c.result != AUTH_OK)
    throw std::runtime_error("handshake refused with " + std::to_string(c.result));
  return std::move(c.socket);
}

// The server speaks first: hadPlayer 0 asks for the service request, any other value skips it. The
// preset index is sent in both cases, then the reply's ServiceState base is filled by assignment
// through the base reference.
OpenReply TestClient::OpenService(const OpenRequest& request) const {
  Socket s = Command(CMD_OPEN_SERVICE);
  WireReader in(s.Fd());
  OpenReply reply;
  reply.hadPlayer = in.Int();
  if (reply.hadPlayer == 0) SendServiceRequest(s.Fd(), request);
  SendInt(s, request.presetIndex);
  static_cast<ServiceState&>(reply) = ReceiveServiceState(s.Fd(), in);
  return reply;
}

std::vector<Entry> TestClient::GetFileList() const {
  Socket s = Command(CMD_GET_FILE_LIST);
  WireReader in(s.Fd());
  std::vector<Entry> entries = ReceiveEntries(in);
  SendAck(s.Fd());
  return entries;
}

std::vector<Entry> TestClient::GetPlaylist() const {
  Socket s = Command(CMD_GET_PLAYLIST);
  WireReader in(s.Fd());
  std::vector<Entry> entries = ReceiveEntries(in);
  SendAck(s.Fd());
  return entries;
}

std::vector<Entry> TestClient::ApplyFilter(int32_t presetIndex, const std::string& wildcard) const {
  Socket s = Command(CMD_APPLY_FILTER);
  SendFilterRequest(s.Fd(), FilterRequest{presetIndex, wildcard});
  WireReader in(s.Fd());
  std::vector<Entry> entries = ReceiveEntries(in);
  SendAck(s.Fd());
  return entries;
}

// Nothing comes back, so ClosedByPeer serves only to wait until the server has finished the
// command; its result is ignored.
void TestClient::Add(const std::vector<int32_t>& ids) const {
  Socket s = Command(CMD_ADD_TO_PLAYLIST);
  SendIntList(s.Fd(), ids);
  ClosedByPeer(s);
}

void TestClient::Delete(const std::vector<int32_t>& positions) const {
  Socket s = Command(CMD_DELETE_FROM_PLAYLIST);
  SendIntList(s.Fd(), positions);
  ClosedByPeer(s);
}

void TestClient::Move(const std::vector<int32_t>& removals,
                      const std::vector<std::pair<int32_t, int32_t>>& inserts) const {
  Socket s = Command(CMD_MOVE_PLAYLIST_ITEMS);
  MoveRequest request{removals, {}};
  for (const auto& [position, id] : inserts) request.insertions.push_back(Insertion{position, id});
  SendMoveRequest(s.Fd(), request);
  ClosedByPeer(s);
}

void TestClient::SetInt(int32_t code, int32_t value) const {
  Socket s = Command(code);
  SendInt(s, value);
  ClosedByPeer(s);
}

void TestClient::Simple(int32_t code) const {
  Socket s = Command(code);
  ClosedByPeer(s);
}

// The server's only reply is one integer, returned as it is.
int32_t TestClient::Restart() const {
  Socket s = Command(CMD_RESTART_SERVICE);
  return ReceiveInt(s);
}

std::vector<ServiceRecord> TestClient::ListServices() const {
  Socket s = Command(CMD_LIST_SERVICES);
  WireReader in(s.Fd());
  return ReceiveServiceList(in);
}

int32_t TestClient::Terminate(int32_t k) const {
  Socket s = Command(CMD_TERMINATE_SERVICE);
  SendInt(s, k);
  return ReceiveInt(s);
}

// A byte that arrives means the server sent more, so false; a timeout is false as well; every
// other socket exception counts as closed.
bool TestClient::ClosedByPeer(const Socket& socket) {
  // The command is done once the server has closed its end.
  char byte;
  try {
    ReceiveAll(socket, &byte, 1);
  } catch (const CSockException& e) {
    // Closed, or reset because the client had sent more than the server read.
    return e.GetCode() != CSockException::TIMED_OUT;
  }
  return false;
}

// The listener's own port is the server's port plus one, as ServerPort assumes; the thread is
// started last, after every member it reads is set.
PushListener::PushListener(std::string password, std::string service)
    : password(std::move(password)), service(std::move(service)) {
  // The server's port is the one below.
  if (zubtest::ListenOnFreeLoopbackPort(&listener, true)) port = LocalPort(listener.Fd());
  if (!listener) throw std::runtime_error("no free port pair");
  thread = std::thread(&PushListener::Run, this);
}

// stopping is set before Shutdown so that the loop, woken by the shutdown, sees it at once; join
// must precede the destruction of the members the thread uses.
PushListener::~PushListener() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  listener.Shutdown();
  thread.join();
}

// The returned step marks the gate held and blocks the listener's thread until Release. released
// is never reset, so once released every later push passes straight through.
std::function<void(int)> PushListener::Gate::Step() {
  return [this](int) {
    std::unique_lock<std::mutex> lock(mutex);
    holding = true;
    changed.notify_all();
    changed.wait(lock, [this] { return released; });
  };
}

bool PushListener::Gate::WaitHeld(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, timeout, [this] { return holding; });
}

void PushListener::Gate::Release() {
  std::lock_guard<std::mutex> lock(mutex);
  released = true;
  changed.notify_all();
}

// stopped() is asked after every poll, even with a connection pending, so a stop wins over waiting
// clients. Poll errors are not checked; exceptions from serve are swallowed, and the accepted
// socket closes as serve's argument is destroyed.
void ServeUntilStopped(const Socket& listener, const std::function<bool()>& stopped,
                       const std::function<void(Socket)>& serve) {
  for (;;) {
    pollfd p{listener.Fd(), POLLIN, 0};
    ::poll(&p, 1, 50);
    if (stopped()) return;
    if ((p.revents & POLLIN) == 0) continue;
    try {
      serve(AcceptTcp(listener));
    } catch (const CSockException&) {
    } catch (const std::exception&) {
    }
  }
}

void PushListener::Run() {
  ServeUntilStopped(
      listener,
      [this] {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
      },
      [this](Socket s) {
        // Settings are copied under the lock so the holds and the proof check run without it; a
        // SetPassword, Squat or Hold during a push takes effect from the next connection.
        Holds held;
        std::string expected;
        bool squat;
        {
          std::lock_guard<std::mutex> lock(mutex);
          held = holds;
          expected = password;
          squat = squatting;
        }
        if (held.accepted) held.accepted(s.Fd());
        HandshakeRequest request = ReceivePushHandshake(s.Fd());
        // The handshake is read first, so the squatter answers only after consuming the server's
        // request.
        if (squat) return ServeAsSquatter(s);
        int32_t result = AUTH_OK;
        // Password is checked before service, so a push wrong on both counts as
        // AUTH_WRONG_PASSWORD.
        if (!request.ProvesPassword(expected))
          result = AUTH_WRONG_PASSWORD;
        else if (!service.empty() && request.service != service)
          result = AUTH_WRONG_SERVICE;
        SendAuthResult(s.Fd(), result);
        if (result != AUTH_OK) {
          std::lock_guard<std::mutex> lock(mutex);
          ++refused;
          changed.notify_all();
          return;
        }
        WireReader in(s.Fd());
        const ::Notification pushed = ReceiveNotification(in);
        // For added entries names[i] and ints[i] belong to the same entry; head-removed and
        // minutes-left carry one integer; any other code is recorded with both lists empty.
        Notification n{pushed.code, {}, {}};
        if (pushed.code == NOTIFY_ENTRIES_ADDED) {
          for (const FileEntry& entry : pushed.entries) {
            n.names.push_back(entry.name);
            n.ints.push_back(entry.id);
          }
        } else if (pushed.code == NOTIFY_HEAD_REMOVED || pushed.code == NOTIFY_MINUTES_LEFT) {
          n.ints.push_back(pushed.value);
        }
        {
          // Received whole, it counts, as in zubPlayer: before the acknowledgement.
          std::lock_guard<std::mutex> lock(mutex);
          received.push_back(std::move(n));
          changed.notify_all();
        }
        if (held.received) held.received(s.Fd());
        SendAck(s.Fd());
      });
}

// Polls in 50 ms rounds so that stopping is seen even when the server keeps the connection open
// silently; recv returning zero or an error ends the connection.
void PushListener::ServeAsSquatter(const Socket& s) {
  SendAuthResult(s.Fd(), AUTH_OK);
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++squatted;
    changed.notify_all();
  }
  // Whatever comes is read and dropped, until the server closes its end.
  for (;;) {
    pollfd p{s.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[4096];
      if (::recv(s.Fd(), buffer, sizeof buffer, 0) <= 0) return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return;
  }
}

void PushListener::Squat(bool squat) {
  std::lock_guard<std::mutex> lock(mutex);
  squatting = squat;
}

bool PushListener::WaitForSquatted(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, timeout, [&] { return squatted >= count; });
}

void PushListener::SetPassword(std::string proved) {
  std::lock_guard<std::mutex> lock(mutex);
  password = std::move(proved);
}

void PushListener::Hold(Holds given) {
  std::lock_guard<std::mutex> lock(mutex);
  holds = std::move(given);
}

// pred runs with the mutex held, so it must not call Received, Refused or any other locking member
// of this listener.
bool PushListener::WaitFor(const std::function<bool(const std::vector<Notification>&)>& pred,
                           std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, timeout, [&] { return pred(received); });
}

std::vector<PushListener::Notification> PushListener::Received() {
  std::lock_guard<std::mutex> lock(mutex);
  return received;
}

int PushListener::Refused() {
  std::lock_guard<std::mutex> lock(mutex);
  return refused;
}

bool PushListener::WaitForRefused(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, timeout, [&] { return refused >= count; });
}
