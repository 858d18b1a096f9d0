#pragma once
// The client's side of a command connection: connect, run the handshake with the command code,
// and hand the connection to the command, which closes it (the Socket does) on every path.
#include <cstdint>
#include <stdexcept>

#include "client/ConnectionSettings.h"
#include "protocol/Wire.h"

// The texts shown to the user when a connection cannot be opened.
inline constexpr const char* TEXT_CANNOT_CONNECT = "Error: Can not connect to server!";
inline constexpr const char* TEXT_WRONG_PASSWORD = "Error: password authentication failed!";

// Connects to Server:Port and runs the handshake for code with Password and Mountpoint.
// Throws std::runtime_error with the text for the user: no connection or a socket failure
// during the handshake, a wrong password, or a service owned by another host (named).
Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings);

// "Error: service in use by another client (<host>)!"
std::string ServiceInUseText(const std::string& ownerHost);
