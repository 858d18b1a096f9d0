#pragma once
// zubPlayer's commands on the wire, without windows: each opens its own connection with
// OpenCommandConnection, exchanges the command's data and closes the connection on every path.
// A connection that cannot be opened throws std::runtime_error with the text for the user; a
// failure after the handshake throws CSockException.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/ConnectionSettings.h"
#include "protocol/Messages.h"
#include "protocol/StreamSettings.h"

// A command with no data, or with one int; readReply reads the one int the server answers
// (restart and terminate) and drops it.
void ExchangeCommand(const CConnectionSettings& settings, int32_t code, bool readReply);
void ExchangeCommandValue(const CConnectionSettings& settings, int32_t code, int32_t value, bool readReply);

// CMD_RELEASE_SERVICE, given up after within: closing the window must not wait long for a server
// that does not answer.
void ReleaseService(const CConnectionSettings& settings, std::chrono::milliseconds within);

// CMD_ADD_TO_PLAYLIST (file ids) or CMD_DELETE_FROM_PLAYLIST (queue positions, highest first).
void SendListCommand(const CConnectionSettings& settings, int32_t code, const std::vector<int32_t>& values);

// CMD_MOVE_PLAYLIST_ITEMS: a drop on the playlist.
void SendMoveCommand(const CConnectionSettings& settings, const MoveRequest& move);

// CMD_APPLY_FILTER. The new file list is handed over before it is acknowledged.
void ApplyFilterCommand(const CConnectionSettings& settings, const FilterRequest& request,
                        const std::function<void(const std::vector<FileEntry>&)>& files);

// CMD_LIST_SERVICES: every service of the server, in its name order.
std::vector<ServiceRecord> ListServices(const CConnectionSettings& settings);

// CMD_OPEN_SERVICE. When the server has no player for the service yet, the service part
// (database, auto-fill threshold, timer minutes) and the stream settings go with it. Each part
// of the reply is handed over as it arrives, before it is acknowledged. A server that closes the
// connection instead of answering them (in the handshake or after it) throws std::runtime_error with
// ServiceNotOpenedText.
struct OpenServiceSteps {
  std::function<void(const std::vector<FileEntry>&)> files;
  std::function<void(const std::vector<FileEntry>&)> queue;
  // The presets and the service's switches (files and queue are empty here).
  std::function<void(const ServiceState&)> rest;
};
void OpenService(const CConnectionSettings& settings, const CStreamSettings& stream, int32_t presetIndex,
                 const OpenServiceSteps& steps);
