#pragma once
// Blocking wire primitives over POSIX TCP sockets. Every send or receive step waits at most
// WireTimeout() for the socket to become ready; failures throw CSockException.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"
#include "protocol/IPv4Endpoint.h"
#include "protocol/SockException.h"

// Owns one socket descriptor and closes it when it goes out of scope.
class Socket {
public:
  Socket() = default;
  explicit Socket(int fd) : fd(fd) {}

  int Fd() const { return fd.Get(); }
  bool IsValid() const { return fd.IsValid(); }
  explicit operator bool() const { return IsValid(); }
  // Gives up ownership without closing.
  int Release() { return fd.Release(); }
  void Close() { fd.Reset(); }
  // Wakes up a thread blocked on this socket (for example in AcceptTcp) without closing it.
  void Shutdown();

private:
  UniqueFd fd;
};

// Largest string count accepted from a peer; anything beyond ends the connection.
constexpr int32_t MAX_WIRE_STRING = 64 * 1024;

// The bound of every wait (30 seconds); tests shorten it.
std::chrono::milliseconds WireTimeout();
void SetWireTimeout(std::chrono::milliseconds timeout);

// The dotted form of an IPv4 address written as text ("127.1" gives "127.0.0.1"); nullopt for
// anything else, host names included.
std::optional<std::string> DottedIPv4(const std::string& text);

// Waits until fd is ready for events (poll's), at most until deadline; false when the deadline
// passed, the wait failed, or cancelled (asked every 100 ms when given) turned true.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline,
               const std::function<bool()>& cancelled = nullptr);

void SendAll(int fd, const void* data, size_t count);
void ReceiveAll(int fd, void* buffer, size_t count);
// Waits as one step of ReceiveAll does, then receives what has arrived (1 to capacity bytes)
// and returns how many; throws as ReceiveAll does.
size_t ReceiveSome(int fd, void* buffer, size_t capacity);
// An int32 as four little-endian bytes.
void SendInt(int fd, int32_t value);
int32_t ReceiveInt(int fd);
// An int32 byte count, then the bytes; embedded zero bytes travel too.
void SendString(int fd, const std::string& text);
// A count below 0 or above MAX_WIRE_STRING throws CSockException(-1) before any allocation.
std::string ReceiveString(int fd);
// The check ReceiveString makes of a string count; returns it, or throws CSockException(-1).
int32_t CheckStringCount(int32_t count);

inline void SendAll(const Socket& s, const void* data, size_t count) { SendAll(s.Fd(), data, count); }
inline void ReceiveAll(const Socket& s, void* buffer, size_t count) { ReceiveAll(s.Fd(), buffer, count); }
inline void SendInt(const Socket& s, int32_t value) { SendInt(s.Fd(), value); }
inline int32_t ReceiveInt(const Socket& s) { return ReceiveInt(s.Fd()); }
inline void SendString(const Socket& s, const std::string& text) { SendString(s.Fd(), text); }
inline std::string ReceiveString(const Socket& s) { return ReceiveString(s.Fd()); }

// Connects to host:port (dotted IPv4 or a name resolved to its first IPv4 address) within
// WireTimeout(). Returns false (socket left invalid) when the look-up or connect fails, or when
// cancelled, asked every 100 ms while the connect waits, turns true.
bool ConnectTcp(const std::string& host, int port, Socket* socket,
                const std::function<bool()>& cancelled = nullptr);
// Binds every local IPv4 address on port (0 picks a free one) and listens with the system's
// longest backlog (SOMAXCONN).
bool ListenTcp(int port, Socket* socket);
// Accepts one connection; throws CSockException(-1) when the accept fails. peer, when given,
// receives the peer's end as accept reports it: the socket itself no longer tells it once the
// connection was reset or shut.
Socket AcceptTcp(int listenFd, IPv4Endpoint* peer = nullptr);
inline Socket AcceptTcp(const Socket& listener, IPv4Endpoint* peer = nullptr) { return AcceptTcp(listener.Fd(), peer); }

// The two ends of an IPv4 socket: this side's (getsockname) and the peer's (getpeername);
// nullopt when the socket has none or is not IPv4.
std::optional<IPv4Endpoint> LocalEndpoint(int fd);
std::optional<IPv4Endpoint> PeerEndpoint(int fd);
// The local port a socket is bound to (after ListenTcp with port 0); -1 on failure.
int LocalPort(int fd);
// This machine's host name, or an empty text when it cannot be had.
std::string LocalHostName();
