#pragma once
// Whether a stream URL names this machine's Icecast: the Icecast password is sent nowhere else.
#include <optional>
#include <string>

// When every IPv4 address of host is a loopback address or one of this machine's own addresses,
// the first of them in dotted form, so that the connection goes to the address that was checked
// and not to a later answer of the resolver; otherwise none.
std::optional<std::string> ResolveLocalHost(const std::string& host);

// The stream URL with its host checked and replaced by the checked address. False (url left
// alone, reason filled) when the host is not on this machine or does not resolve, or when the
// port is not icecastPort (any other local program could be listening there); true and url
// unchanged when the URL has no host part to check (the player refuses such a URL itself).
bool PinStreamUrlToLocalIcecast(std::string* url, int icecastPort, std::string* reason);
