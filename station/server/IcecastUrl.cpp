/*
 * Accepts a stream URL only when its port equals the Icecast port and its host resolves to the
 * Icecast IPv4 address and nothing else. It then writes that address in place of the host, so the
 * later connection goes where the check looked. ResolvesOnlyTo does the lookup, and
 * PinStreamUrlToIcecast runs the checks in order and gives a reason at the first failure.
 */
#include "station/server/IcecastUrl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "station/stream/StreamUrl.h"

namespace {

// Every IPv4 address the host resolves to is the address; false when it does not resolve.
bool ResolvesOnlyTo(const std::string& host, const in_addr& address, std::string* other) {
  addrinfo hints{};
  // With IPv4 only, every ai_addr is a sockaddr_in, which the cast below relies on.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return false;
  // Frees the answer list on every return after a successful lookup.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
  for (addrinfo* it = found; it != nullptr; it = it->ai_next) {
    const in_addr& answer = reinterpret_cast<sockaddr_in*>(it->ai_addr)->sin_addr;
    if (answer.s_addr != address.s_addr) {
      char text[INET_ADDRSTRLEN];
      *other = inet_ntop(AF_INET, &answer, text, sizeof text) ? text : "";
      return false;
    }
  }
  return true;
}

}  // namespace

bool PinStreamUrlToIcecast(std::string* url, const std::string& icecastAddress, int icecastPort,
                           std::string* reason) {
  StreamUrlParts parts;
  if (!ParseStreamUrl(*url, &parts, nullptr)) {
    *reason = "is not of the form http://server:port";
    return false;
  }
  in_addr address{};
  if (inet_pton(AF_INET, icecastAddress.c_str(), &address) != 1) {
    *reason = "cannot be checked: IcecastAddress \"" + icecastAddress + "\" is no IPv4 address";
    return false;
  }
  std::string other;
  if (!ResolvesOnlyTo(parts.host, address, &other)) {
    *reason = other.empty() ? "names the host \"" + parts.host + "\", which does not resolve"
                            : "names the host \"" + parts.host + "\", which is " + other +
                                  ", not the Icecast address " + icecastAddress;
    return false;
  }
  if (parts.port != icecastPort) {
    *reason = "names port " + std::to_string(parts.port) + ", not the Icecast port " +
              std::to_string(icecastPort);
    return false;
  }
  const size_t hostStart = 7;  // after "http://"
  url->replace(hostStart, parts.host.size(), icecastAddress);
  return true;
}
