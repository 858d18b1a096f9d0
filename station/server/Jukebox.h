#pragma once
// One jukebox service: a database view, a play queue, a push channel to its owner and a stream
// player.
//
// Locks, always taken in this order: a client command's turn (commands one at a time, each
// waiting a bounded time), commandMutex (a whole client command, or the start of a push pass),
// then the notifier's pushMutex (a push pass; a command only to hand the client the queue or to
// change the player's state), then queueMutex (the queue, the database, the player and every
// setting), then the notifier's dataMutex (what waits to be pushed). The streaming thread takes
// queueMutex and dataMutex only.
// None is taken twice: the functions that need queueMutex held are private and end in Locked (or
// say so).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Player.h"
#include "protocol/Messages.h"
#include "station/server/ClientNotifier.h"
#include "station/server/CommandTurns.h"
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

  // A client command's turn, taken before the command lock; empty when the service stayed busy
  // too long for it (logged).
  CommandTurns::Turn TakeCommandTurn();
  // Logs the commands given up whose interval is over; the milliseconds until those still
  // counted are due, -1 when none are. Asked periodically by the service's notifier thread.
  int ReportCommandsGivenUp();
  // The command lock: one client command at a time, and no notification pass inside one.
  std::unique_lock<std::mutex> LockCommands();
  // Command lock held: taken out of the map; a command that waited for the lock does nothing.
  void MarkEnded() { ended = true; }
  bool Ended() const { return ended; }

  // Command lock held. Loads the named database below the database folder (the reload: the one
  // named last); logs and throws CommandEnded when it cannot.
  void OpenDatabase(const std::string& databaseName);
  void ReloadDatabase();
  // A loaded database takes the place of the one in use.
  void UseDatabase(std::unique_ptr<CMp3DbFilter> loaded);

  // Sleep timer, then topping up the queue; false when the timer or the empty queue stopped play.
  bool AutoFill();
  // Hands the head of the queue to the player; false for an empty queue or a refused Play.
  bool PlayNext();
  // The player finished the head song (streaming thread).
  void OnSongFinished();
  int GetMinutesLeft();
  // What waits to be pushed is measured against these, read together under the queue lock.
  struct QueueState {
    size_t length;
    bool stopped;  // the player is stopped, or there is none
    int minutesLeft;
  };
  // Runs f with the queue's state, the queue lock held.
  void WithQueueState(const std::function<void(const QueueState&)>& f);

  // Builds the player from completed stream settings (the player's adapter is bound to us).
  void CreatePlayer(const CStreamSettings& settings);
  // Takes the player out (to be destroyed by the caller without any lock held).
  std::unique_ptr<Player> TakePlayer();

  // Copies of what the file list and the queue send.
  std::vector<FileEntry> CopyView();
  std::vector<FileEntry> CopyQueue();
  bool IsValidFile(int32_t id);

  // What the commands do, each under the queue lock (taken here). The caller holds the command
  // lock.
  bool IsOpen();  // a database or a player: what every command but the open needs
  bool HasDatabase();
  bool HasPlayer();
  // The queue as the client will show it, once no push is on its way (HoldPushes); what waits to
  // be pushed about it is dropped.
  std::vector<FileEntry> CopyQueueForClient();
  // A preset (index >= 0, when there are presets) or a plain wildcard becomes the filter; returns
  // the new view. Needs a database.
  std::vector<FileEntry> ApplyFilter(int32_t presetIndex, const std::string& wildcard);
  // The settings of an open that made the player.
  void SetUp(int32_t autoFillThreshold, int32_t timerMinutes);
  // Selects preset `index` (clamped to the last; below 0: none) and returns the whole state at
  // once, so that the client sees one state. Needs a database.
  ServiceState SelectPresetAndCopyState(int32_t index);
  // Valid file numbers are appended; numbers naming no file are dropped. Needs a database.
  // Additions or moves that would make the queue longer than the server's bound apply nothing
  // at all, and are logged.
  void Enqueue(const std::vector<int32_t>& ids);
  // Removals, then insertions; afterwards auto fill runs, and a running player whose head was
  // removed moves on to the new head.
  void RemoveFromQueue(const std::vector<int32_t>& positions);
  void MoveInQueue(const MoveRequest& move);
  // Logs that a command would have taken the queue past its bound (what: "an addition", ...).
  void LogQueueBound(const char* what);
  // Logs that a command named a count of entries that no play queue can hold ("a deletion", ...).
  void LogRefusedList(const char* what, int32_t count);
  void SetTimerMode(int32_t mode);
  void SetPlayerStatus(int32_t status);
  void SetAutoFillWord(uint32_t word);  // the flag and the threshold in one word; fills
  void SetShuffle(bool on);
  void SetRepeat(bool on);  // fills
  void SetTimerMinutes(int32_t minutes);
  // The record of CMD_LIST_SERVICES, but for its owner.
  ServiceRecord Record();

  ServerContext& context;
  const std::string name;
  // Last: its thread starts at once and reads the service.
  std::unique_ptr<CClientNotifier> notifier;

private:
  using Lock = std::lock_guard<std::mutex>;

  // Each of these with queueMutex held.
  bool IsValidFileLocked(int32_t id) const;
  std::string FileName(int32_t id) const;
  std::vector<FileEntry> CopyViewLocked() const;
  std::vector<FileEntry> CopyQueueLocked() const;
  int MinutesLeftLocked() const;
  // Hands the head of the queue to the player: entered with queueMutex held (lock), which Play
  // itself runs without.
  bool PlayHead(std::unique_lock<std::mutex>& lock);
  void StopPlayerAndNotify();
  // Positions in the order received, each counted in the queue as the previous ones left it.
  // Returns whether the head was marked as removed.
  bool ApplyRemovals(const std::vector<int32_t>& positions);
  int ClampThreshold(int64_t threshold) const;

  // After the head was removed, a running player moves on to the new head.
  void AfterRemovals(bool headRemoved);
  void PowerOff(bool delayed);
  void LogCommandsGivenUp(int givenUp);

  CommandTurns commandTurns;
  std::mutex commandMutex;
  // Under commandMutex.
  std::string databaseName;
  bool ended = false;

  std::mutex queueMutex;
  // Under queueMutex.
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
