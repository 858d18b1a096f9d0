#pragma once
// One jukebox service: a database view, a play queue, a push channel to its owner and a stream
// player.
//
// Locks, always taken in this order: the notifier's commandMutex (a whole client command), then
// queueMutex (the queue, the database, the player and every setting below), then the notifier's
// dataMutex (what waits to be pushed). The streaming thread takes queueMutex and dataMutex only.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Player.h"
#include "protocol/Messages.h"
#include "station/server/ClientNotifier.h"
#include "station/server/Mp3DbFilter.h"

class ServerContext;
struct CStreamSettings;

class CJukebox {
public:
  CJukebox(ServerContext& context, const std::string& name, const std::string& ownerAddress,
           const std::string& ownerHost, const std::string& ownerPassword);
  ~CJukebox();
  CJukebox(const CJukebox&) = delete;
  CJukebox& operator=(const CJukebox&) = delete;

  // Loads `databaseName` below the database folder; throws std::runtime_error when it cannot.
  void OpenDatabase();
  // Sleep timer, then topping up the queue; false when the timer or the empty queue stopped play.
  bool AutoFill();
  // Hands the head of the queue to the player; false for an empty queue or a refused Play.
  bool PlayNext();
  // The player finished the head song (streaming thread).
  void OnSongFinished();
  int GetMinutesLeft();

  // Builds the player from completed stream settings (the player's adapter is bound to us).
  void CreatePlayer(const CStreamSettings& settings);
  // Takes the player out (to be destroyed by the caller without any lock held).
  std::unique_ptr<Player> TakePlayer();

  // Copies of what the file list, the queue and the service record send.
  std::vector<FileEntry> CopyView();
  std::vector<FileEntry> CopyQueue();
  bool IsValidFile(int32_t id);

  ServerContext& context;
  const std::string name;
  std::string databaseName;  // commandMutex
  bool ended = false;        // commandMutex: taken out of the map, commands on it do nothing

  std::recursive_mutex queueMutex;
  // Everything below up to the notifier is guarded by queueMutex.
  std::unique_ptr<CMp3DbFilter> database;
  std::unique_ptr<Player> player;
  std::deque<int32_t> queue;
  int fillPosition = 0;
  bool autoFill = false;
  int autoFillThreshold = 10;
  bool random = false;
  bool repeat = false;
  int timerMode = 0;  // ETimerMode
  int timerMinutes = 45;
  int64_t timerStart = -1;

  // Last: its thread starts at once and reads the fields above.
  std::unique_ptr<CClientNotifier> notifier;

private:
  std::string FileName(int32_t id);  // queueMutex held
  void StopPlayerAndNotify();         // queueMutex held
  void PowerOff(bool delayed);
};

// The jukebox's ears on its stream player.
class CServerPlayerNotificationAdapter : public PlayerNotificationAdapter {
public:
  explicit CServerPlayerNotificationAdapter(CJukebox* jukebox) : jukebox(jukebox) {}
  void OnSongFinished() override;
  void OnError(const std::string& text) override;

private:
  CJukebox* jukebox;
};
