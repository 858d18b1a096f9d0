#pragma once
// The one place zubStation streams to: this machine's Icecast at the address and port of its
// settings IcecastAddress and IcecastPort. The Icecast password goes nowhere else, not even to
// another local address or port, where any user of the machine could be listening.
#include <string>

#include "protocol/StreamSettings.h"  // IcecastUrl, what a stream URL must name

// Checks a completed stream URL (mount included): its port must be icecastPort and its host must
// resolve (every IPv4 answer) to icecastAddress exactly. Then the host is replaced by that
// checked address, so that the connection goes where the check looked, and true is returned.
// Otherwise false, the URL left alone, and reason says what is wrong with it.
bool PinStreamUrlToIcecast(std::string* url, const std::string& icecastAddress, int icecastPort,
                           std::string* reason);
