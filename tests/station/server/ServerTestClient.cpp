#include "ServerTestClient.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

#include "protocol/Handshake.h"
#include "protocol/Protocol.h"

namespace {

// Reads a reply in large pieces, as a client that cares for speed would; the bytes are the
// protocol's all the same.
class ReplyReader {
public:
  explicit ReplyReader(const Socket& s) : fd(s.Fd()) {}
  int32_t Int() {
    Need(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(buffer[pos + i]);
    pos += 4;
    return static_cast<int32_t>(v);
  }
  std::string String() {
    const int32_t n = Int();
    if (n < 0 || n > MAX_WIRE_STRING) throw CSockException(CSockException::FAILED);
    Need(n);
    std::string text = buffer.substr(pos, n);
    pos += n;
    return text;
  }
  // Nothing may be left over: the server waits for the client before it sends more.
  bool Drained() const { return pos == buffer.size(); }

private:
  void Need(size_t n) {
    while (buffer.size() - pos < n) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(WireTimeout().count())) <= 0)
        throw CSockException(CSockException::TIMED_OUT);
      char chunk[65536];
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got == 0) throw CSockException(CSockException::PEER_CLOSED);
      if (got < 0) throw CSockException(CSockException::FAILED);
      buffer.erase(0, pos);
      pos = 0;
      buffer.append(chunk, static_cast<size_t>(got));
    }
  }

  int fd;
  std::string buffer;
  size_t pos = 0;
};

std::vector<Entry> ReceiveEntries(const Socket& s) {
  ReplyReader reply(s);
  std::vector<Entry> entries(reply.Int());
  for (Entry& entry : entries) {
    entry.name = reply.String();
    entry.id = reply.Int();
  }
  if (!reply.Drained()) throw std::runtime_error("the server sent more than the list");
  return entries;
}

void SendInts(const Socket& s, const std::vector<int32_t>& values) {
  SendInt(s, static_cast<int32_t>(values.size()));
  for (int32_t v : values) SendInt(s, v);
}

bool PortFree(int port) {
  Socket probe;
  return ListenTcp(port, &probe);
}

}  // namespace

TestClient::Connection TestClient::Connect(int32_t code) const {
  Connection c;
  if (!ConnectTcp("127.0.0.1", port, &c.socket)) throw std::runtime_error("connect failed");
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

OpenReply TestClient::OpenService(const OpenRequest& request) const {
  Socket s = Command(CMD_OPEN_SERVICE);
  OpenReply reply;
  reply.hadPlayer = ReceiveInt(s);
  if (reply.hadPlayer == 0) {
    SendString(s, request.database);
    SendInt(s, request.autoFillThreshold);
    SendInt(s, request.timerMinutes);
    request.stream.Send(s.Fd());
  }
  SendInt(s, request.presetIndex);
  reply.total = ReceiveInt(s);
  reply.files = ReceiveEntries(s);
  SendInt(s, 0);
  reply.queue = ReceiveEntries(s);
  SendInt(s, 0);
  reply.presets.resize(ReceiveInt(s));
  for (auto& preset : reply.presets) {
    preset.first = ReceiveString(s);
    preset.second = ReceiveString(s);
  }
  reply.selectedPreset = ReceiveInt(s);
  reply.playerState = ReceiveInt(s);
  reply.autoFillWord = ReceiveInt(s);
  reply.random = ReceiveInt(s);
  reply.repeat = ReceiveInt(s);
  reply.timerMinutes = ReceiveInt(s);
  reply.minutesLeft = ReceiveInt(s);
  SendInt(s, 0);
  return reply;
}

std::vector<Entry> TestClient::GetFileList() const {
  Socket s = Command(CMD_GET_FILE_LIST);
  std::vector<Entry> entries = ReceiveEntries(s);
  SendInt(s, 0);
  return entries;
}

std::vector<Entry> TestClient::GetPlaylist() const {
  Socket s = Command(CMD_GET_PLAYLIST);
  std::vector<Entry> entries = ReceiveEntries(s);
  SendInt(s, 0);
  return entries;
}

std::vector<Entry> TestClient::ApplyFilter(int32_t presetIndex, const std::string& wildcard) const {
  Socket s = Command(CMD_APPLY_FILTER);
  SendInt(s, presetIndex);
  SendString(s, wildcard);
  std::vector<Entry> entries = ReceiveEntries(s);
  SendInt(s, 0);
  return entries;
}

void TestClient::Add(const std::vector<int32_t>& ids) const {
  Socket s = Command(CMD_ADD_TO_PLAYLIST);
  SendInts(s, ids);
  ClosedByPeer(s);
}

void TestClient::Delete(const std::vector<int32_t>& positions) const {
  Socket s = Command(CMD_DELETE_FROM_PLAYLIST);
  SendInts(s, positions);
  ClosedByPeer(s);
}

void TestClient::Move(const std::vector<int32_t>& removals,
                      const std::vector<std::pair<int32_t, int32_t>>& inserts) const {
  Socket s = Command(CMD_MOVE_PLAYLIST_ITEMS);
  SendInts(s, removals);
  SendInt(s, static_cast<int32_t>(inserts.size()));
  for (const auto& [position, id] : inserts) {
    SendInt(s, position);
    SendInt(s, id);
  }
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

int32_t TestClient::Restart() const {
  Socket s = Command(CMD_RESTART_SERVICE);
  return ReceiveInt(s);
}

std::vector<ServiceRecord> TestClient::ListServices() const {
  Socket s = Command(CMD_LIST_SERVICES);
  std::vector<ServiceRecord> records(ReceiveInt(s));
  for (ServiceRecord& r : records) {
    r.name = ReceiveString(s);
    r.idle = ReceiveInt(s);
    r.ownerHost = ReceiveString(s);
    r.ownerAddress = ReceiveString(s);
    r.queueLength = ReceiveInt(s);
    r.autoFill = ReceiveInt(s);
    r.timerMode = ReceiveInt(s);
    r.minutesLeft = ReceiveInt(s);
  }
  return records;
}

int32_t TestClient::Terminate(int32_t k) const {
  Socket s = Command(CMD_TERMINATE_SERVICE);
  SendInt(s, k);
  return ReceiveInt(s);
}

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

PushListener::PushListener(std::string password, std::string service)
    : password(std::move(password)), service(std::move(service)) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    Socket candidate;
    if (!ListenTcp(0, &candidate)) continue;
    const int candidatePort = LocalPort(candidate.Fd());
    if (candidatePort > 1025 && PortFree(candidatePort - 1)) {
      listener = std::move(candidate);
      port = candidatePort;
      break;
    }
  }
  if (!listener) throw std::runtime_error("no free port pair");
  thread = std::thread(&PushListener::Run, this);
}

PushListener::~PushListener() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  listener.Shutdown();
  thread.join();
}

void PushListener::Run() {
  for (;;) {
    pollfd p{listener.Fd(), POLLIN, 0};
    ::poll(&p, 1, 50);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
    }
    if ((p.revents & POLLIN) == 0) continue;
    try {
      Socket s = AcceptTcp(listener);
      HandshakeRequest request = ReceivePushHandshake(s.Fd());
      int32_t result = AUTH_OK;
      if (!request.ProvesPassword(password))
        result = AUTH_WRONG_PASSWORD;
      else if (!service.empty() && request.service != service)
        result = AUTH_WRONG_SERVICE;
      SendAuthResult(s.Fd(), result);
      if (result != AUTH_OK) {
        std::lock_guard<std::mutex> lock(mutex);
        ++refused;
        changed.notify_all();
        continue;
      }
      Notification n;
      n.code = ReceiveInt(s);
      if (n.code == 0) {
        const int32_t count = ReceiveInt(s);
        for (int32_t i = 0; i < count; ++i) {
          n.names.push_back(ReceiveString(s));
          n.ints.push_back(ReceiveInt(s));
        }
      } else if (n.code == 1 || n.code == 3) {
        n.ints.push_back(ReceiveInt(s));
      }
      SendInt(s, 0);
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back(std::move(n));
      changed.notify_all();
    } catch (const CSockException&) {
    } catch (const std::exception&) {
    }
  }
}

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
