/*
 * Decides whether a stream URL's host is this machine and pins the URL to the checked numeric
 * address. ResolveLocalHost resolves IPv4 only and accepts the answer only when every address is
 * loopback or matches an interface. PinStreamUrlToLocalIcecast uses it, then also requires the
 * Icecast port.
 */
#include "station/server/LocalHost.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "station/stream/StreamUrl.h"

namespace {

std::vector<in_addr_t> InterfaceAddresses() {
  std::vector<in_addr_t> addresses;
  ifaddrs* list = nullptr;
  // When the interfaces cannot be listed the list stays empty, so only loopback addresses count as
  // local.
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_INET)
      addresses.push_back(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return addresses;
}

bool IsLocal(in_addr_t address, const std::vector<in_addr_t>& own) {
  if ((ntohl(address) >> 24) == 127) return true;
  for (in_addr_t a : own)
    if (a == address) return true;
  return false;
}

}  // namespace

std::optional<std::string> ResolveLocalHost(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
  const std::vector<in_addr_t> own = InterfaceAddresses();
  for (addrinfo* it = found; it != nullptr; it = it->ai_next) {
    // One foreign address among the answers refuses the whole host, since a later connection could
    // pick any of them.
    if (!IsLocal(reinterpret_cast<sockaddr_in*>(it->ai_addr)->sin_addr.s_addr, own)) return std::nullopt;
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
            sizeof text);
  return std::string(text);
}

bool PinStreamUrlToLocalIcecast(std::string* url, int icecastPort, std::string* reason) {
  StreamUrlParts parts;
  if (!ParseStreamUrl(*url, &parts, nullptr)) return true;
  const std::optional<std::string> numeric = ResolveLocalHost(parts.host);
  if (!numeric) {
    *reason = "the Icecast host \"" + parts.host +
              "\" is not on this machine (the Icecast password is only sent to this machine)";
    return false;
  }
  if (parts.port != icecastPort) {
    *reason = "port " + std::to_string(parts.port) + " is not the port of this machine's Icecast (" +
              std::to_string(icecastPort) + ")";
    return false;
  }
  const size_t hostStart = 7;  // after "http://"
  // Only the host text is swapped, so a port or path after it stays as written.
  url->replace(hostStart, parts.host.size(), *numeric);
  return true;
}
