/*
 * Implements blocking TCP I/O on POSIX sockets with every wait bounded. Sends and receives first
 * poll through WaitStep for up to one WireTimeout(), then make non-blocking calls, so a stalled
 * peer raises CSockException(TIMED_OUT) instead of hanging. The bound applies to each step, not to
 * a whole transfer. Ints and strings build on SendAll and ReceiveAll as little-endian counts and
 * bytes, and connect and accept turn on TCP_NODELAY.
 */
#include "protocol/Wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "util/ByteOrder.h"

namespace {

// Atomic so that SetWireTimeout on one thread and WaitStep on others never race; the value is in
// milliseconds.
std::atomic<long long> timeoutMs{30000};

// One step of a send or receive: WireTimeout() at most.
bool WaitStep(int fd, short events, const std::function<bool()>& cancelled = nullptr) {
  return WaitReady(fd, events, std::chrono::steady_clock::now() + WireTimeout(), cancelled);
}

void SetNoDelay(int fd) {
  int one = 1;
  // Small request/answer steps would otherwise wait for delayed acknowledgements.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool ResolveIPv4(const std::string& host, in_addr* address) {
  // A dotted address needs no look-up; only other text is resolved as a name.
  if (::inet_pton(AF_INET, host.c_str(), address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

// One end of fd as getsockname or getpeername gives it.
std::optional<IPv4Endpoint> Endpoint(int fd, int (*name)(int, sockaddr*, socklen_t*)) {
  sockaddr_in at{};
  socklen_t len = sizeof at;
  // Anything but an IPv4 end gives nullopt; the address and port are turned into host byte order.
  if (name(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0 || at.sin_family != AF_INET) return std::nullopt;
  return IPv4Endpoint{ntohl(at.sin_addr.s_addr), ntohs(at.sin_port)};
}

}  // namespace

bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline,
               const std::function<bool()>& cancelled) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A passed deadline still polls once with 0 ms, so a socket that is already ready still
    // counts.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    // With cancelled given, the wait is cut into slices of at most 100 ms; for example, 250 ms
    // left polls 100, 100, then 50.
    if (cancelled) left = std::min(left, std::chrono::milliseconds(100));
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) return true;
    // A signal (EINTR) retries with the time then left; any other poll error fails.
    if (r < 0 && errno != EINTR) return false;
    if (cancelled && cancelled()) return false;
    if (r == 0 && Clock::now() >= deadline) return false;
  }
}

std::optional<std::string> DottedIPv4(const std::string& text) {
  in_addr address{};
  char dotted[INET_ADDRSTRLEN];
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1 || !::inet_ntop(AF_INET, &address, dotted, sizeof dotted))
    return std::nullopt;
  return std::string(dotted);
}

void Socket::Shutdown() {
  if (fd) ::shutdown(fd.Get(), SHUT_RDWR);
}

std::chrono::milliseconds WireTimeout() { return std::chrono::milliseconds(timeoutMs.load()); }

void SetWireTimeout(std::chrono::milliseconds timeout) { timeoutMs.store(timeout.count()); }

void SendAll(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    if (!WaitStep(fd, POLLOUT)) throw CSockException(CSockException::TIMED_OUT);
    // MSG_NOSIGNAL turns a closed peer into an error, thrown as FAILED, instead of SIGPIPE;
    // MSG_DONTWAIT sends only what fits now, and the loop waits again for the rest.
    ssize_t n = ::send(fd, p, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      count -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      throw CSockException(CSockException::FAILED);
    }
  }
}

void ReceiveAll(int fd, void* buffer, size_t count) {
  char* p = static_cast<char*>(buffer);
  while (count > 0) {
    // Each chunk restarts the step bound, so a slow but steady peer never times out.
    const size_t n = ReceiveSome(fd, p, count);
    p += n;
    count -= n;
  }
}

size_t ReceiveSome(int fd, void* buffer, size_t capacity) {
  for (;;) {
    if (!WaitStep(fd, POLLIN)) throw CSockException(CSockException::TIMED_OUT);
    const ssize_t n = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) throw CSockException(CSockException::PEER_CLOSED);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) throw CSockException(CSockException::FAILED);
  }
}

void SendInt(int fd, int32_t value) {
  unsigned char bytes[4];
  StoreLE32(bytes, static_cast<uint32_t>(value));
  SendAll(fd, bytes, sizeof bytes);
}

int32_t ReceiveInt(int fd) {
  unsigned char bytes[4];
  ReceiveAll(fd, bytes, sizeof bytes);
  return static_cast<int32_t>(LoadLE32(bytes));
}

void SendString(int fd, const std::string& text) {
  // The count travels as an int32, so a longer text cannot be sent.
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw CSockException(CSockException::FAILED);
  SendInt(fd, static_cast<int32_t>(text.size()));
  if (!text.empty()) SendAll(fd, text.data(), text.size());
}

int32_t CheckStringCount(int32_t count) {
  if (count < 0 || count > MAX_WIRE_STRING) throw CSockException(CSockException::FAILED);
  return count;
}

std::string ReceiveString(int fd) {
  const int32_t count = CheckStringCount(ReceiveInt(fd));
  // The count was checked first, so at most MAX_WIRE_STRING bytes are allocated.
  std::string text(static_cast<size_t>(count), '\0');
  if (count > 0) ReceiveAll(fd, text.data(), text.size());
  return text;
}

bool ConnectTcp(const std::string& host, int port, Socket* socket, const std::function<bool()>& cancelled) {
  // Closed first so that every false return leaves *socket invalid; s closes itself on each
  // failure.
  socket->Close();
  if (port < 0 || port > 65535) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (!ResolveIPv4(host, &to.sin_addr)) return false;

  // Non-blocking so that the connect can be bounded by WaitStep and cancelled.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s) return false;
  if (::connect(s.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!WaitStep(s.Fd(), POLLOUT, cancelled)) return false;
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only says the attempt ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(s.Fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return false;
  }
  int flags = ::fcntl(s.Fd(), F_GETFL);
  // Set back to blocking for its users; SendAll and ReceiveSome pass MSG_DONTWAIT themselves.
  if (flags < 0 || ::fcntl(s.Fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  SetNoDelay(s.Fd());
  *socket = std::move(s);
  return true;
}

bool ListenTcp(int port, Socket* socket) {
  socket->Close();
  if (port < 0 || port > 65535) return false;
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s) return false;
  int one = 1;
  // SO_REUSEADDR lets a restart bind the port while old connections linger in TIME_WAIT.
  if (::setsockopt(s.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  at.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(s.Fd(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
  // The whole queue the system allows: a burst of connections must not crowd out the one awaited.
  if (::listen(s.Fd(), SOMAXCONN) != 0) return false;
  *socket = std::move(s);
  return true;
}

Socket AcceptTcp(int listenFd, IPv4Endpoint* peer) {
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
    if (fd >= 0) {
      SetNoDelay(fd);
      if (peer)
        *peer = from.sin_family == AF_INET ? IPv4Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}
                                           : IPv4Endpoint{};
      return Socket(fd);
    }
    // A signal, or a connection aborted before it was taken, just goes on to wait for the next
    // one.
    if (errno != EINTR && errno != ECONNABORTED) throw CSockException(CSockException::FAILED);
  }
}

std::optional<IPv4Endpoint> LocalEndpoint(int fd) { return Endpoint(fd, ::getsockname); }

std::optional<IPv4Endpoint> PeerEndpoint(int fd) { return Endpoint(fd, ::getpeername); }

int LocalPort(int fd) {
  const std::optional<IPv4Endpoint> local = LocalEndpoint(fd);
  return local ? local->port : -1;
}

std::string LocalHostName() {
  std::vector<char> name(4096, '\0');
  // One byte short of the buffer, so the text still ends in zero if gethostname truncates.
  if (::gethostname(name.data(), name.size() - 1) != 0) return std::string();
  return std::string(name.data());
}
