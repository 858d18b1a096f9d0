/*
 * Sends the state text as one datagram to the socket named in NOTIFY_SOCKET, which may be a
 * filesystem path or an abstract name written with a leading '@'.
 */
#include "platform/SystemdNotify.h"

#include "platform/UniqueFd.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

bool NotifySystemd(const std::string& state) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || (path[0] != '/' && path[0] != '@')) return false;
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  const size_t length = std::strlen(path);
  if (length >= sizeof to.sun_path) return false;
  std::memcpy(to.sun_path, path, length);
  if (to.sun_path[0] == '@') to.sun_path[0] = '\0';  // abstract name
  const UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // The address length counts only the name's bytes, so an abstract name is matched exactly, with
  // no trailing NUL counted.
  const ssize_t sent = ::sendto(fd.Get(), state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
  return sent == static_cast<ssize_t>(state.size());
}
