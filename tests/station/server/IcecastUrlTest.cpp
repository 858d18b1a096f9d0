// Stream URLs: only this machine's Icecast, at its configured address and port, receives the
// Icecast password.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <vector>

#include "station/server/IcecastUrl.h"

namespace {

// This machine's own IPv4 addresses that are not loopback ones.
std::vector<std::string> OwnAddresses() {
  std::vector<std::string> own;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return own;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    const in_addr& address = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr;
    char text[INET_ADDRSTRLEN];
    if ((ntohl(address.s_addr) >> 24) != 127 && inet_ntop(AF_INET, &address, text, sizeof text))
      own.push_back(text);
  }
  freeifaddrs(list);
  return own;
}

TEST(IcecastUrlTest, OnlyTheConfiguredAddressAndPortAreAcceptedAndTheUrlIsPinnedToThem) {
  struct Case {
    std::string url;
    std::string pinned;  // empty: refused
    std::string why;
    std::string address = "127.0.0.1";
  };
  std::vector<Case> cases = {
      {"http://localhost:8000/mount", "http://127.0.0.1:8000/mount", ""},
      {"http://127.0.0.1:8000/mount", "http://127.0.0.1:8000/mount", ""},
      // The same address written as one number.
      {"http://2130706433:8000/mount", "http://127.0.0.1:8000/mount", ""},
      // Other addresses of this machine, where another user may listen on the same port.
      {"http://127.0.0.2:8000/mount", "", "names the host \"127.0.0.2\", which is 127.0.0.2, not the Icecast address 127.0.0.1"},
      {"http://2130706434:8000/mount", "", "which is 127.0.0.2, not"},
      {"http://127.5.6.7:8000//mount", "", "which is 127.5.6.7, not"},
      {"http://192.0.2.1:8000/mount", "", "which is 192.0.2.1, not"},
      {"http://icecast.example.invalid:8000/mount", "", "names the host \"icecast.example.invalid\", which does not resolve"},
      {"http://:8000/mount", "", "which does not resolve"},
      // Another program of this machine, or one that pretends to be Icecast.
      {"http://127.0.0.1:8001/mount", "", "names port 8001, not the Icecast port 8000"},
      {"http://localhost:22/mount", "", "names port 22, not"},
      {"ftp://192.0.2.1/mount", "", "is not of the form http://server:port"},
      {"localhost:8000/mount", "", "is not of the form http://server:port"},
      // An Icecast configured on another address takes its streams there, and only there.
      {"http://127.0.0.2:8000/mount", "http://127.0.0.2:8000/mount", "", "127.0.0.2"},
      {"http://localhost:8000/mount", "", "which is 127.0.0.1, not the Icecast address 127.0.0.2", "127.0.0.2"},
  };
  for (const std::string& own : OwnAddresses())
    cases.push_back({"http://" + own + ":8000/mount", "", "which is " + own + ", not"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " with IcecastAddress " + c.address);
    std::string url = c.url;
    std::string reason;
    EXPECT_EQ(PinStreamUrlToIcecast(&url, c.address, 8000, &reason), !c.pinned.empty());
    EXPECT_EQ(url, c.pinned.empty() ? c.url : c.pinned);
    if (c.pinned.empty()) {
      EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
  }
  EXPECT_EQ(IcecastUrl("127.0.0.1", 8000), "http://127.0.0.1:8000");
}

}  // namespace
