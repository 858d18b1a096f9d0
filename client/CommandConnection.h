#pragma once
// The client's side of a command connection: connect, run the handshake with the command code,
// and hand the connection to the command, which closes it (the Socket does) on every path.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "client/ConnectionSettings.h"
#include "protocol/Wire.h"

// The texts shown to the user when a connection cannot be opened.
inline constexpr const char* TEXT_CANNOT_CONNECT = "Error: Can not connect to server!";
inline constexpr const char* TEXT_WRONG_PASSWORD = "Error: password authentication failed!";

// No connection, or a socket failure during the handshake: TEXT_CANNOT_CONNECT.
class CannotConnect : public std::runtime_error {
public:
  CannotConnect() : std::runtime_error(TEXT_CANNOT_CONNECT) {}
};

// The server refused the password: TEXT_WRONG_PASSWORD.
class PasswordRefused : public std::runtime_error {
public:
  PasswordRefused() : std::runtime_error(TEXT_WRONG_PASSWORD) {}
};

// The server has no service of that name (it was restarted since the window opened it): unlike
// a service that another host owns, it is opened again by a synchronisation.
class ServiceGone : public std::runtime_error {
public:
  explicit ServiceGone(const std::string& mountpoint);
};

// That a new service was not opened, and where to find out why: the client sees only the
// connection close (a database zubStation could not load, a stream URL it refused, an Icecast
// that did not answer, the bound on services, zubStation stopping, ...). It cannot know where a
// remote zubStation logs, so it names every place it may.
std::string ServiceNotOpenedText(const std::string& mountpoint);

// Connects to Server:Port and runs the handshake for code with Password and Mountpoint.
// Throws std::runtime_error with the text for the user: CannotConnect when there is no
// connection or a socket failure during the handshake (ServiceNotOpenedText when the server
// closes an open's handshake), a service owned by another host (named),
// PasswordRefused for a wrong password, and ServiceGone when the service does not exist.
Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings);
// The same, given up as a connection that cannot be made when the connect and the handshake
// together take longer than within, however slowly the server answers.
Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings, std::chrono::milliseconds within);

// "Error: service in use by another client (<host>)!"
std::string ServiceInUseText(const std::string& ownerHost);
