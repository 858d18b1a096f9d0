#pragma once
// Codes and constants of the client protocol, shared by zubStation, zubPlayer and zubAdmin.
#include <cstdint>

enum ECommand : int32_t {
  CMD_GET_FILE_LIST = 0,
  CMD_GET_PLAYLIST = 1,
  CMD_APPLY_FILTER = 2,
  CMD_OPEN_SERVICE = 3,
  CMD_ADD_TO_PLAYLIST = 4,
  CMD_DELETE_FROM_PLAYLIST = 5,
  CMD_RESTART_SERVICE = 6,
  CMD_SET_TIMER_MODE = 7,
  CMD_SET_PLAYER_STATUS = 8,
  CMD_SET_AUTO_FILL = 9,
  CMD_SET_SHUFFLE = 10,
  CMD_SET_REPEAT = 11,
  CMD_SET_TIMER_MINUTES = 12,
  CMD_UPDATE_DATABASE = 13,
  CMD_RELEASE_SERVICE = 14,
  CMD_MOVE_PLAYLIST_ITEMS = 15,
  CMD_LIST_SERVICES = 10000,
  CMD_TERMINATE_SERVICE = 20000,
  CMD_SHUTDOWN_MACHINE = 20001,
};

enum ENotification : int32_t {
  NOTIFY_ENTRIES_ADDED = 0,
  NOTIFY_HEAD_REMOVED = 1,
  NOTIFY_STOPPED = 2,
  NOTIFY_MINUTES_LEFT = 3,
  NOTIFY_AUTO_FILL_OFF = 4,
};

enum EAuthResult : int32_t {
  AUTH_OK = 0,
  AUTH_WRONG_PASSWORD = 1,
  AUTH_WRONG_SERVICE = 2,
};

enum ETimerMode : int32_t {
  TIMER_OFF = 0,
  TIMER_STOP = 1,
  TIMER_SHUTDOWN = 2,
};

// Opens every connection in both directions ("zubJ" read as little-endian bytes).
constexpr int32_t AUTH_HEADER = 0x4A62757A;
constexpr int32_t PROTOCOL_VERSION = 1;
// Minutes-left value meaning that no sleep timer runs.
constexpr int32_t NO_TIMER_MINUTES = 1000000;
// Bit 31 of the auto-fill word: auto fill on; the low 31 bits hold the threshold.
constexpr uint32_t AUTO_FILL_FLAG = 0x80000000u;
constexpr uint32_t AUTO_FILL_THRESHOLD_MASK = 0x7FFFFFFFu;

// The server listens here; the client listens for pushes on this port + 1.
constexpr int DEFAULT_PORT = 9898;

// Codes of 10000 and above, compared unsigned (so every negative code too), name no service.
constexpr bool IsAdminCommand(int32_t code) {
  return static_cast<uint32_t>(code) >= 10000u;
}

// The most entries a service's play queue holds. The server refuses a command that would take
// the queue beyond it (it applies none of that command), and zubPlayer says so before sending.
constexpr int32_t MAX_QUEUE_LENGTH = 10000;
