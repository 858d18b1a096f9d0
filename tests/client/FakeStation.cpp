/*
 * Runs a scripted server on a loopback port whose next port up is also free, serving one
 * connection at a time on a background thread. Run polls the listener and hands each accepted
 * socket to Serve, which reads the command handshake, takes the next scripted Answer, answers the
 * password and service checks, and records what the client sent. The script, the served list and
 * the busy and stopping flags share one mutex. changed wakes WaitFor after each record.
 */
#include "tests/client/FakeStation.h"

#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "protocol/Handshake.h"
#include "tests/support/FreePort.h"

namespace zubtest {

// Little-endian: Int(1) is bytes 01 00 00 00, and Int(-1) is four 0xFF bytes through the unsigned
// cast.
std::string Int(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A length prefix, then the raw text: Str("ab") is Int(2) followed by "ab".
std::string Str(const std::string& text) { return Int(static_cast<int32_t>(text.size())) + text; }

PushResult PushTo(int port, const std::string& password, const std::string& service, const std::string& bytes,
                  bool hangUp) {
  PushResult pushed;
  Socket socket;
  // When the connection fails, connected stays false and result and ack stay -1.
  if (!ConnectTcp("127.0.0.1", port, &socket)) return pushed;
  pushed.connected = true;
  // A socket error keeps whatever fields were set before it.
  try {
    pushed.result = SendPushHandshake(socket.Fd(), "station-host", password, service);
    if (pushed.result != AUTH_OK) return pushed;
    SendAll(socket.Fd(), bytes.data(), bytes.size());
    if (!hangUp) pushed.ack = ReceiveInt(socket.Fd());
  } catch (const CSockException&) {
  }
  return pushed;
}

FakeStation::FakeStation(std::string password) : password(std::move(password)) {
  // Port + 1 is where a client listens for pushes: free too.
  for (int attempt = 0; attempt < 50 && !listener; ++attempt) {
    Socket pushes;
    if (ListenOnFreeLoopbackPort(&pushes, true)) ListenTcp(LocalPort(pushes.Fd()) - 1, &listener);
  }
  if (!listener) throw std::runtime_error("cannot listen");
  port = LocalPort(listener.Fd());
  thread = std::thread([this] { Run(); });
}

FakeStation::~FakeStation() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  listener.Shutdown();
  thread.join();
}

void FakeStation::Script(std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mutex);
  for (Answer& a : answers) script.push_back(std::move(a));
}

std::vector<FakeStation::Connection> FakeStation::WaitFor(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex);
  // Returns on timeout even with fewer than count connections, so callers check the size.
  changed.wait_for(lock, timeout, [&] { return served.size() >= count; });
  return served;
}

std::vector<FakeStation::Connection> FakeStation::Served() {
  std::lock_guard<std::mutex> lock(mutex);
  return served;
}

void FakeStation::WaitIdle() {
  // Polls every 5 ms for at most 6000 rounds, about 30 seconds, then gives up silently.
  for (int i = 0; i < 6000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      pollfd p{listener.Fd(), POLLIN, 0};
      if (!busy && ::poll(&p, 1, 0) == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void FakeStation::Run() {
  for (;;) {
    pollfd p{listener.Fd(), POLLIN, 0};
    ::poll(&p, 1, 100);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
    }
    if (!(p.revents & POLLIN)) continue;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set before accepting, so WaitIdle never sees a connection that is neither pending nor
      // recorded.
      busy = true;
    }
    try {
      Serve(AcceptTcp(listener));
    } catch (const CSockException&) {
    }
    std::lock_guard<std::mutex> lock(mutex);
    busy = false;
  }
}

void FakeStation::Serve(Socket socket) {
  Connection c;
  Answer answer;
  try {
    const HandshakeRequest request = ReceiveCommandHandshake(socket.Fd());
    c.host = request.senderHost;
    c.command = request.command;
    c.service = request.service;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!script.empty()) {
        answer = std::move(script.front());
        script.pop_front();
      }
    }
    // Runs before any result is sent, so the client stays blocked on the handshake.
    if (answer.hold) answer.hold();
    // As the server: the password first, then the owner of the service.
    if (!request.ProvesPassword(password)) {
      c.result = AUTH_WRONG_PASSWORD;
      SendAuthResult(socket.Fd(), c.result);
    } else if ((!answer.owner.empty() || answer.gone) && !IsAdminCommand(c.command)) {
      c.result = AUTH_WRONG_SERVICE;
      SendAuthResult(socket.Fd(), c.result);
      SendString(socket.Fd(), answer.owner);
    } else {
      c.result = AUTH_OK;
      SendAuthResult(socket.Fd(), c.result);
      if (!answer.hangUp) {
        if (!answer.reply.empty()) SendAll(socket.Fd(), answer.reply.data(), answer.reply.size());
        char buffer[4096];
        for (;;) {
          pollfd p{socket.Fd(), POLLIN, 0};
          // Records until the client closes or stays silent for 30 seconds.
          if (::poll(&p, 1, 30000) <= 0) break;
          const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
          if (n <= 0) break;
          c.bytes.append(buffer, static_cast<size_t>(n));
        }
      }
    }
  } catch (const CSockException&) {
  } catch (const HandshakeRefused&) {
  }
  // Recorded even after a failed handshake, with command and result still -1.
  socket.Close();
  std::lock_guard<std::mutex> lock(mutex);
  served.push_back(std::move(c));
  changed.notify_all();
}

}  // namespace zubtest
