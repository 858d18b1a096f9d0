#pragma once
// The bytes of every command after the handshake, in one place. zubStation, zubPlayer and the
// tests encode and decode through these functions, so a message's layout changes here only.
//
// Conventions:
// - int = int32 little-endian, string = int32 count and the bytes (protocol/Wire.h).
// - A list is int n, then n items. A receiver answers each file list with an acknowledgement
//   (SendAck / ReceiveAck: one int, 0 when sent, ignored when read).
// - Senders write the whole message at once (SendX), or append it to a WireBuffer that is sent
//   later (AppendX), so a reply can be built under a lock and sent after it.
// - Receivers read through one WireReader kept for the rest of the connection.
// - Everything throws CSockException on a socket failure (10060 time-out, 0 peer closed,
//   -1 other). A negative count, or one above the limit a receiver names, throws
//   CSockException(-1) before anything is kept for it; lists without a limit grow only as their
//   items arrive.
//
// Per command code (ECommand), what the client sends after AUTH_OK and what the server replies:
//   CMD_GET_FILE_LIST (0)        -                         file list, ack
//   CMD_GET_PLAYLIST (1)         -                         file list (the queue), ack
//   CMD_APPLY_FILTER (2)         FilterRequest             file list, ack
//   CMD_OPEN_SERVICE (3)         see "Opening a service" below
//   CMD_ADD_TO_PLAYLIST (4)      int list of file numbers  -
//   CMD_DELETE_FROM_PLAYLIST (5) int list of positions     -
//   CMD_RESTART_SERVICE (6)      -                         int 0 once the service is gone
//   CMD_SET_TIMER_MODE (7) to CMD_SET_TIMER_MINUTES (12): one int (SendInt / in.Int()), no reply
//   CMD_UPDATE_DATABASE (13), CMD_RELEASE_SERVICE (14): nothing either way
//   CMD_MOVE_PLAYLIST_ITEMS (15) MoveRequest               -
//   CMD_LIST_SERVICES (10000)    -                         service list
//   CMD_TERMINATE_SERVICE (20000) int k                    int 0
//   CMD_SHUTDOWN_MACHINE (20001) nothing either way
// Where nothing is replied, the server closes the connection when the command is done.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/StreamSettings.h"
#include "protocol/WireBuffer.h"
#include "protocol/WireReader.h"

// One row of a file list, of the queue and of a pushed addition: the file's tag name (the file
// name with its extension) and its file number in the database.
struct FileEntry {
  std::string name;
  int32_t id = 0;
  bool operator==(const FileEntry&) const = default;
};

void SendAck(int fd);
void ReceiveAck(WireReader& in);

// File lists: int n, then n pairs (string name, int id).
void AppendFileList(WireBuffer& out, const std::vector<FileEntry>& entries);
std::vector<FileEntry> ReceiveFileList(WireReader& in);

// Lists of ints (CMD_ADD_TO_PLAYLIST, CMD_DELETE_FROM_PLAYLIST): int n, then n ints.
void SendIntList(int fd, const std::vector<int32_t>& values);
std::vector<int32_t> ReceiveIntList(WireReader& in, int32_t limit);

// CMD_APPLY_FILTER: int preset index (negative: the wildcard alone), string name wildcard.
struct FilterRequest {
  int32_t presetIndex = -1;
  std::string wildcard;
  bool operator==(const FilterRequest&) const = default;
};
void SendFilterRequest(int fd, const FilterRequest& request);
FilterRequest ReceiveFilterRequest(WireReader& in);

// CMD_MOVE_PLAYLIST_ITEMS: the removals as an int list, then int m and m pairs (int position,
// int file number) of insertions, each counted in the queue as the previous steps left it.
struct Insertion {
  int32_t position = 0;
  int32_t id = 0;
  bool operator==(const Insertion&) const = default;
};
struct MoveRequest {
  std::vector<int32_t> removals;
  std::vector<Insertion> insertions;
  bool operator==(const MoveRequest&) const = default;
};
void SendMoveRequest(int fd, const MoveRequest& request);
// Each of the two counts is limited to limit.
MoveRequest ReceiveMoveRequest(WireReader& in, int32_t limit);

// Opening a service (CMD_OPEN_SERVICE), in this order:
//   1. server: int 1 when the service already has its player, else 0 (SendInt / in.Int()).
//   2. client, only after 0: the ServiceRequest.
//   3. client: int preset index (negative: all files, without the category part).
//   4. server: the ServiceState in three parts, each answered by the client's acknowledgement.
struct ServiceRequest {
  std::string database;           // the database name, ".zubdb" optional
  int32_t autoFillThreshold = 10;
  int32_t timerMinutes = 45;
  CStreamSettings stream;         // the wire form of CStreamSettings (no password)
  bool operator==(const ServiceRequest&) const = default;
};
void SendServiceRequest(int fd, const ServiceRequest& request);
ServiceRequest ReceiveServiceRequest(WireReader& in);

struct PresetEntry {
  std::string name;      // the preset's name
  std::string wildcard;  // its name wildcard
  bool operator==(const PresetEntry&) const = default;
};

// Part 1: int total (files + queue + presets), the file list. Part 2: the queue as a file list.
// Part 3: the presets (int k, k pairs of strings), then the ints from selectedPreset to
// minutesLeft in the order below.
struct ServiceState {
  int32_t total = 0;  // as received; the encoder writes the sum itself
  std::vector<FileEntry> files;
  std::vector<FileEntry> queue;
  std::vector<PresetEntry> presets;
  int32_t selectedPreset = 0;
  int32_t playerState = 0;   // EPlayerState
  int32_t autoFillWord = 0;  // threshold, AUTO_FILL_FLAG set when auto fill is on
  int32_t random = 0;
  int32_t repeat = 0;
  int32_t timerMinutes = 0;
  int32_t minutesLeft = 0;  // NO_TIMER_MINUTES when no timer runs
  bool operator==(const ServiceState&) const = default;
};
struct ServiceStateParts {
  WireBuffer files, queue, rest;
};
ServiceStateParts EncodeServiceState(const ServiceState& state);
// Server: sends the parts, reading the acknowledgement after each.
void SendServiceState(int fd, WireReader& in, const ServiceStateParts& parts);
// Client: reads the parts, acknowledging each. A client that acts on each part before it
// acknowledges it reads them one by one: in.Int() and ReceiveFileList, ReceiveFileList, then
// ReceiveServiceTail.
ServiceState ReceiveServiceState(int fd, WireReader& in);
void ReceiveServiceTail(WireReader& in, ServiceState* state);

// CMD_LIST_SERVICES: int n, then one record per service in name order.
struct ServiceRecord {
  std::string name;
  int32_t idle = 1;  // 1 without a player or while its Icecast connection rests
  std::string ownerHost;     // empty: released
  std::string ownerAddress;  // "%d.%d.%d.%d " with its trailing blank
  int32_t queueLength = 0;
  int32_t autoFill = 0;
  int32_t timerMode = 0;  // ETimerMode
  int32_t minutesLeft = 0;
  bool operator==(const ServiceRecord&) const = default;
};
void AppendServiceRecord(WireBuffer& out, const ServiceRecord& record);
std::vector<ServiceRecord> ReceiveServiceList(WireReader& in);
