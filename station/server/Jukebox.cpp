#include "station/server/Jukebox.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "protocol/Protocol.h"
#include "station/Log.h"
#include "station/server/CommandEnded.h"
#include "station/server/DatabaseName.h"
#include "station/server/ServerContext.h"
#include "station/stream/StreamPlayer.h"

CJukebox::CJukebox(ServerContext& context, const std::string& name,
                   const std::string& ownerAddress, const std::string& ownerHost,
                   const std::string& ownerPassword)
    : context(context),
      name(name),
      commandTurns(context.options.commandTurns, [this](int givenUp) { LogCommandsGivenUp(givenUp); }) {
  notifier = std::make_unique<CClientNotifier>(this, context, ownerAddress, ownerHost,
                                               ownerPassword);
}

CJukebox::~CJukebox() {
  // The player first: its streaming thread may be inside OnSongFinished, which needs the rest.
  std::unique_ptr<Player> gone = TakePlayer();
  gone.reset();
  notifier.reset();
  // Nobody can be given up any more: what is still counted is written now.
  commandTurns.ReportAll();
  Lock lock(queueMutex);
  database.reset();
}

CommandTurns::Turn CJukebox::TakeCommandTurn() { return commandTurns.Take(); }

int CJukebox::ReportCommandsGivenUp() { return commandTurns.Report(); }

void CJukebox::LogCommandsGivenUp(int givenUp) {
  const CommandTurnLimits& limits = commandTurns.limits;
  LogMessage("Error: service %s is busy with another command: %d command%s given up (each "
             "waits %g seconds at most, %d at once)",
             Printable(name).c_str(), givenUp, givenUp == 1 ? " was" : "s were",
             limits.wait.count() / 1000.0, limits.waiting);
}

std::unique_lock<std::mutex> CJukebox::LockCommands() { return std::unique_lock<std::mutex>(commandMutex); }

std::unique_ptr<Player> CJukebox::TakePlayer() {
  Lock lock(queueMutex);
  return std::move(player);
}

void CJukebox::CreatePlayer(const CStreamSettings& settings) {
  // Built without the queue lock: connecting may take a while and must not stall the service.
  std::unique_ptr<Player> made =
      context.makePlayer(settings, new CServerPlayerNotificationAdapter(this));
  std::unique_ptr<Player> old;
  {
    Lock lock(queueMutex);
    old = std::move(player);
    player = std::move(made);
  }
}

void CJukebox::OpenDatabase(const std::string& named) {
  databaseName = named;
  ReloadDatabase();
}

void CJukebox::ReloadDatabase() {
  const std::string path = DatabaseFilePath(context.options.databasePath, databaseName);
  if (!IsSafeDatabaseName(databaseName)) {
    // Refused like a file that cannot be loaded: no client reaches outside the database folder.
    LogMessage("Error reading database %s", Printable(path).c_str());
    LogMessage("Exception: a database name must be a plain file name inside the database folder");
    UseDatabase(nullptr);
    throw CommandEnded("the database name is refused");
  }
  // Loaded aside and swapped in, so the streaming thread never waits for a load.
  auto loaded = std::make_unique<CMp3DbFilter>(path);
  try {
    loaded->Load();
  } catch (const Exception& e) {
    LogMessage("Error reading database %s", Printable(path).c_str());
    LogException(e);
    UseDatabase(nullptr);
    throw CommandEnded("the database cannot be loaded");
  }
  const int presets = loaded->presets.GetCount();
  for (int i = 0; i < presets; ++i) {
    const CFilter* preset = loaded->presets.GetAt(i);
    if (preset->presetName == loaded->currentFilter->presetName) {
      loaded->currentFilter->name = preset->name;
      break;
    }
  }
  loaded->ApplyFilter(true);
  UseDatabase(std::move(loaded));
}

void CJukebox::UseDatabase(std::unique_ptr<CMp3DbFilter> loaded) {
  std::unique_ptr<CMp3DbFilter> old;  // freed after the lock
  Lock lock(queueMutex);
  old = std::move(database);
  database = std::move(loaded);
  if (database) fillPosition = 0;
}

void CJukebox::StopPlayerAndNotify() {
  if (player) player->Stop();
  notifier->MarkStopped();
}

void CJukebox::PowerOff(bool delayed) {
  if (delayed && context.powerOffDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(context.powerOffDelayMs));
  if (context.powerOff) context.powerOff();
}

bool CJukebox::AutoFill() {
  bool result = true;
  bool powerOff = false;
  bool powerOffDelayed = false;
  {
    Lock lock(queueMutex);
    // 1. The sleep timer, examined only here.
    if (timerMode > TIMER_OFF && timerStart != -1) {
      const int64_t elapsed = (context.now() - timerStart) / 60;
      if (timerMinutes - elapsed <= 0) {
        StopPlayerAndNotify();
        if (timerMode == TIMER_SHUTDOWN) powerOff = powerOffDelayed = true;
        timerMode = TIMER_OFF;
        timerStart = -1;
        result = false;
      }
    }
    // 2. Topping up the queue from the view.
    const int viewCount = database ? database->view.GetCount() : 0;
    const int fillTo = std::min(autoFillThreshold, context.options.maxQueueLength);
    bool filled = true;
    if (autoFill && viewCount > 0) {
      while (static_cast<int>(queue.size()) < fillTo) {
        if (random) {
          fillPosition = static_cast<int>(context.NextReal() * viewCount);
        } else if (!repeat && fillPosition >= viewCount) {
          filled = false;  // the end of the view without repeat: nothing more to add
          break;
        }
        if (fillPosition < 0 || fillPosition >= viewCount) fillPosition = 0;
        const Cmp3File* file = database->view.GetAt(fillPosition);
        queue.push_back(file->index);
        notifier->AddEntry(PendingEntry{file->tag->name, file->index});
        ++fillPosition;
      }
    }
    // 3. An empty queue ends a shutdown timer at once.
    if (filled && timerMode == TIMER_SHUTDOWN && queue.empty()) {
      StopPlayerAndNotify();
      result = false;
      timerMode = TIMER_OFF;
      timerStart = -1;
      powerOff = true;
    }
  }
  if (powerOff) PowerOff(powerOffDelayed);
  return result;
}

bool CJukebox::PlayNext() {
  std::unique_lock<std::mutex> lock(queueMutex);
  return PlayHead(lock);
}

bool CJukebox::PlayHead(std::unique_lock<std::mutex>& lock) {
  if (!database || !player) return false;
  // A number that names no file (the database was reloaded smaller) is dropped, and the owner
  // told so, rather than played.
  while (!queue.empty() && !IsValidFileLocked(queue.front())) {
    queue.pop_front();
    notifier->CountHeadRemoved();
  }
  if (queue.empty()) {
    StopPlayerAndNotify();
    return false;
  }
  const std::string path = database->files->GetAt(queue.front())->GetFullPath();
  // The player outlives this call: it is made only by an open, while no other command runs, and
  // goes only with the service, once nobody holds it; a stream player waits for its streaming
  // thread before it goes.
  Player* const playing = player.get();
  playing->SetFile(path.c_str());
  // Play may have to connect to Icecast, a wait no other user of the service must share.
  lock.unlock();
  return playing->Play();
}

void CJukebox::OnSongFinished() {
  {
    Lock lock(queueMutex);
    if (!queue.empty()) {
      queue.pop_front();
      notifier->CountHeadRemoved();
    }
  }
  if (AutoFill()) PlayNext();
}

int CJukebox::GetMinutesLeft() {
  Lock lock(queueMutex);
  return MinutesLeftLocked();
}

void CJukebox::WithQueueState(const std::function<void(const QueueState&)>& f) {
  Lock lock(queueMutex);
  f(QueueState{queue.size(), !player || player->GetState() == PLAYER_STOPPED, MinutesLeftLocked()});
}

int CJukebox::MinutesLeftLocked() const {
  if (timerStart == -1) return NO_TIMER_MINUTES;
  return static_cast<int>(timerMinutes - (context.now() - timerStart) / 60);
}

bool CJukebox::IsValidFile(int32_t id) {
  Lock lock(queueMutex);
  return IsValidFileLocked(id);
}

bool CJukebox::IsValidFileLocked(int32_t id) const {
  if (!database || id < 0 || id >= database->files->GetCount()) return false;
  const Cmp3File* file = database->files->GetAt(id);
  return file != nullptr && file->tag != nullptr;
}

std::string CJukebox::FileName(int32_t id) const {
  return IsValidFileLocked(id) ? database->files->GetAt(id)->tag->name : std::string();
}

std::vector<FileEntry> CJukebox::CopyView() {
  Lock lock(queueMutex);
  return CopyViewLocked();
}

std::vector<FileEntry> CJukebox::CopyViewLocked() const {
  std::vector<FileEntry> entries;
  if (!database) return entries;
  const int count = database->view.GetCount();
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    const Cmp3File* file = database->view.GetAt(i);
    entries.push_back(FileEntry{file->tag->name, file->index});
  }
  return entries;
}

std::vector<FileEntry> CJukebox::CopyQueue() {
  Lock lock(queueMutex);
  return CopyQueueLocked();
}

std::vector<FileEntry> CJukebox::CopyQueueLocked() const {
  std::vector<FileEntry> entries;
  entries.reserve(queue.size());
  for (int32_t id : queue) entries.push_back(FileEntry{FileName(id), id});
  return entries;
}

bool CJukebox::IsOpen() {
  Lock lock(queueMutex);
  return database || player;
}

bool CJukebox::HasDatabase() {
  Lock lock(queueMutex);
  return database != nullptr;
}

bool CJukebox::HasPlayer() {
  Lock lock(queueMutex);
  return player != nullptr;
}

std::vector<FileEntry> CJukebox::CopyQueueForClient() {
  const std::unique_lock<std::mutex> pushes = notifier->HoldPushes();
  Lock lock(queueMutex);
  if (!database) throw CommandEnded("the service has no database", false);
  notifier->ClearPending();
  return CopyQueueLocked();
}

std::vector<FileEntry> CJukebox::ApplyFilter(int32_t index, const std::string& wildcard) {
  Lock lock(queueMutex);
  if (!database) throw CommandEnded("the service has no database", false);
  CMp3DbFilter& db = *database;
  const int presets = db.presets.GetCount();
  if (index >= 0 && presets > 0) {
    CFilter* preset = db.presets.GetAt(index < presets ? index : 0);
    preset->name = wildcard;  // kept in memory for the service's life, never saved
    db.SetCurrentFilter(std::make_unique<CFilter>(*preset));
    db.ApplyFilter(true);
  } else {
    db.SetCurrentFilter(std::make_unique<CFilter>(wildcard, 6, 0, 0));
    db.ApplyFilter(false);
  }
  fillPosition = 0;
  return CopyViewLocked();
}

int CJukebox::ClampThreshold(int64_t threshold) const {
  return static_cast<int>(std::min<int64_t>(threshold, context.options.maxAutoFillThreshold));
}

void CJukebox::SetUp(int32_t threshold, int32_t minutes) {
  Lock lock(queueMutex);
  autoFillThreshold = ClampThreshold(threshold);
  timerMinutes = minutes;
}

ServiceState CJukebox::SelectPresetAndCopyState(int32_t index) {
  const std::unique_lock<std::mutex> pushes = notifier->HoldPushes();
  Lock lock(queueMutex);
  if (!database) throw CommandEnded("the service has no database", false);
  CMp3DbFilter& db = *database;
  const int presets = db.presets.GetCount();
  if (index >= presets) index = presets - 1;
  if (index >= 0) {
    db.SelectPreset(index);
    db.ApplyFilter(true);
  } else {
    db.ApplyFilter(false);
  }
  ServiceState state;
  state.files = CopyViewLocked();
  notifier->ClearPending();
  state.queue = CopyQueueLocked();
  state.selectedPreset = index;
  for (int i = 0; i < presets; ++i) {
    const CFilter* preset = db.presets.GetAt(i);
    state.presets.push_back(PresetEntry{preset->presetName, preset->name});
    if (preset->presetName == db.currentFilter->presetName) state.selectedPreset = i;
  }
  state.playerState = player ? player->GetState() : PLAYER_STOPPED;
  state.autoFillWord =
      static_cast<int32_t>(static_cast<uint32_t>(autoFillThreshold) | (autoFill ? AUTO_FILL_FLAG : 0u));
  state.random = random ? 1 : 0;
  state.repeat = repeat ? 1 : 0;
  state.timerMinutes = timerMinutes;
  state.minutesLeft = MinutesLeftLocked();
  return state;
}

void CJukebox::LogQueueBound(const char* what) {
  LogMessage("Error: service %s refused %s that would make its play queue longer than %d "
             "entries; nothing of it was applied",
             Printable(name).c_str(), what, context.options.maxQueueLength);
}

void CJukebox::LogRefusedList(const char* what, int32_t count) {
  LogMessage("Error: service %s refused %s naming %d entries, where a play queue holds at most %d; "
             "nothing of it was applied",
             Printable(name).c_str(), what, count, context.options.maxQueueLength);
}

void CJukebox::Enqueue(const std::vector<int32_t>& ids) {
  Lock lock(queueMutex);
  if (!database) throw CommandEnded("the service has no database", false);
  std::vector<int32_t> valid;
  for (int32_t id : ids)
    if (IsValidFileLocked(id)) valid.push_back(id);
  if (queue.size() + valid.size() > static_cast<size_t>(context.options.maxQueueLength))
    return LogQueueBound("an addition");
  queue.insert(queue.end(), valid.begin(), valid.end());
}

bool CJukebox::ApplyRemovals(const std::vector<int32_t>& positions) {
  bool headRemoved = false;
  for (int32_t position : positions) {
    if (position == 0) headRemoved = true;
    if (static_cast<uint32_t>(position) < queue.size()) queue.erase(queue.begin() + position);
  }
  return headRemoved;
}

void CJukebox::AfterRemovals(bool headRemoved) {
  AutoFill();
  if (!headRemoved) return;
  std::unique_lock<std::mutex> lock(queueMutex);
  if (player && player->GetState() != PLAYER_STOPPED) PlayHead(lock);
}

void CJukebox::RemoveFromQueue(const std::vector<int32_t>& positions) {
  bool headRemoved;
  {
    Lock lock(queueMutex);
    headRemoved = ApplyRemovals(positions);
  }
  AfterRemovals(headRemoved);
}

void CJukebox::MoveInQueue(const MoveRequest& move) {
  bool headRemoved;
  {
    Lock lock(queueMutex);
    // A move that would pass the bound leaves the queue as it was, removals too.
    const std::deque<int32_t> before = queue;
    headRemoved = ApplyRemovals(move.removals);
    for (const auto& [position, id] : move.insertions) {
      if (!IsValidFileLocked(id)) continue;
      // A position beyond the end (or negative) appends: the queue stays intact.
      if (static_cast<uint32_t>(position) <= queue.size())
        queue.insert(queue.begin() + position, id);
      else
        queue.push_back(id);
    }
    if (queue.size() > static_cast<size_t>(context.options.maxQueueLength)) {
      queue = before;
      return LogQueueBound("a move");
    }
  }
  AfterRemovals(headRemoved);
}

void CJukebox::SetTimerMode(int32_t mode) {
  Lock lock(queueMutex);
  timerMode = mode;
  timerStart = mode > 0 ? context.now() : -1;
}

void CJukebox::SetPlayerStatus(int32_t status) {
  // Only this command starts a stopped player, which makes a stop still waiting to be pushed
  // untrue: a push of it that has not reached the owner is cut short (and dropped by the next
  // pass, which tells a stop only while the player is stopped), and one that may have reached it
  // is waited for, so that it comes before this change; briefly, as any push a command waits for.
  const std::unique_lock<std::mutex> pushes = notifier->HoldPushes();
  std::unique_lock<std::mutex> lock(queueMutex);
  if (!player) return;
  if (status == PLAYER_PLAYING) {
    if (player->GetState() != PLAYER_PLAYING) PlayHead(lock);
  } else if (status == PLAYER_PAUSED) {
    player->Pause();
  } else if (status == PLAYER_STOPPED) {
    player->Stop();
  } else {
    LogMessage("Error: Unrecognized Player Status command code received from client (command code %d)",
               status);
  }
}

void CJukebox::SetAutoFillWord(uint32_t word) {
  {
    Lock lock(queueMutex);
    autoFill = (word & AUTO_FILL_FLAG) != 0;
    autoFillThreshold = ClampThreshold(word & AUTO_FILL_THRESHOLD_MASK);
  }
  AutoFill();
}

void CJukebox::SetShuffle(bool on) {
  Lock lock(queueMutex);
  random = on;
}

void CJukebox::SetRepeat(bool on) {
  {
    Lock lock(queueMutex);
    repeat = on;
  }
  AutoFill();
}

void CJukebox::SetTimerMinutes(int32_t minutes) {
  Lock lock(queueMutex);
  timerMinutes = minutes;
}

ServiceRecord CJukebox::Record() {
  Lock lock(queueMutex);
  ServiceRecord record;
  record.name = name;
  if (player) {
    const auto* streamPlayer = dynamic_cast<const StreamPlayer*>(player.get());
    record.idle = streamPlayer != nullptr && streamPlayer->IsIdle() ? 1 : 0;
  }
  record.queueLength = static_cast<int32_t>(queue.size());
  record.autoFill = autoFill ? 1 : 0;
  record.timerMode = timerMode;
  record.minutesLeft = MinutesLeftLocked();
  return record;
}

void CServerPlayerNotificationAdapter::OnSongFinished() { jukebox->OnSongFinished(); }

void CServerPlayerNotificationAdapter::OnError(const std::string& text) {
  // The player's texts name songs, and a song's name is anybody's text. With many services,
  // only the service's name tells whose stream a line is about.
  LogMessage("Service %s: %s", Printable(jukebox->name).c_str(), Printable(text).c_str());
}
