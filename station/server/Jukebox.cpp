#include "station/server/Jukebox.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "protocol/Protocol.h"
#include "station/Log.h"
#include "station/server/DatabaseName.h"
#include "station/server/ServerContext.h"

CJukebox::CJukebox(ServerContext& context, const std::string& name,
                   const std::string& ownerAddress, const std::string& ownerHost,
                   const std::string& ownerPassword)
    : context(context), name(name) {
  notifier = std::make_unique<CClientNotifier>(this, context, ownerAddress, ownerHost,
                                               ownerPassword);
}

CJukebox::~CJukebox() {
  // The player first: its streaming thread may be inside OnSongFinished, which needs the rest.
  std::unique_ptr<Player> gone = TakePlayer();
  gone.reset();
  notifier.reset();
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  database.reset();
}

std::unique_ptr<Player> CJukebox::TakePlayer() {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  return std::move(player);
}

void CJukebox::CreatePlayer(const CStreamSettings& settings) {
  // Built without the queue lock: connecting may take a while and must not stall the service.
  std::unique_ptr<Player> made =
      context.makePlayer(settings, new CServerPlayerNotificationAdapter(this));
  std::unique_ptr<Player> old;
  {
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    old = std::move(player);
    player = std::move(made);
  }
}

void CJukebox::OpenDatabase() {
  const std::string path = DatabaseFilePath(context.options.databasePath, databaseName);
  if (!IsSafeDatabaseName(databaseName)) {
    // Refused like a file that cannot be loaded: no client reaches outside the database folder.
    LogMessage("Error reading database %s", Printable(path).c_str());
    LogMessage("Exception: a database name must be a plain file name inside the database folder");
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    database.reset();
    throw std::runtime_error("");
  }
  // Loaded aside and swapped in, so the streaming thread never waits for a load.
  auto loaded = std::make_unique<CMp3DbFilter>(path);
  try {
    loaded->Load();
  } catch (const Exception& e) {
    LogMessage("Error reading database %s", Printable(path).c_str());
    LogException(e);
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    database.reset();
    throw std::runtime_error("");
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
  std::unique_ptr<CMp3DbFilter> old;
  {
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    old = std::move(database);
    database = std::move(loaded);
    fillPosition = 0;
  }
}

void CJukebox::StopPlayerAndNotify() {
  if (player) player->Stop();
  std::lock_guard<std::recursive_mutex> data(notifier->dataMutex);
  notifier->stopped = true;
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
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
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
    bool filled = true;
    if (autoFill && viewCount > 0) {
      while (static_cast<int>(queue.size()) < autoFillThreshold) {
        if (random) {
          fillPosition = static_cast<int>(context.NextReal() * viewCount);
        } else if (!repeat && fillPosition >= viewCount) {
          filled = false;  // the end of the view without repeat: nothing more to add
          break;
        }
        if (fillPosition < 0 || fillPosition >= viewCount) fillPosition = 0;
        const Cmp3File* file = database->view.GetAt(fillPosition);
        queue.push_back(file->index);
        {
          std::lock_guard<std::recursive_mutex> data(notifier->dataMutex);
          notifier->addedEntries.push_back(PendingEntry{file->tag->name, file->index});
        }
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
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  if (!database || !player) return false;
  // A number that names no file (the database was reloaded smaller) is dropped, and the owner
  // told so, rather than played.
  while (!queue.empty() && !IsValidFile(queue.front())) {
    queue.pop_front();
    std::lock_guard<std::recursive_mutex> data(notifier->dataMutex);
    ++notifier->headRemoved;
  }
  if (queue.empty()) {
    StopPlayerAndNotify();
    return false;
  }
  const std::string path = database->files->GetAt(queue.front())->GetFullPath();
  player->SetFile(path.c_str());
  return player->Play();
}

void CJukebox::OnSongFinished() {
  {
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    if (!queue.empty()) {
      queue.pop_front();
      std::lock_guard<std::recursive_mutex> data(notifier->dataMutex);
      ++notifier->headRemoved;
    }
  }
  if (AutoFill()) PlayNext();
}

int CJukebox::GetMinutesLeft() {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  if (timerStart == -1) return NO_TIMER_MINUTES;
  return static_cast<int>(timerMinutes - (context.now() - timerStart) / 60);
}

bool CJukebox::IsValidFile(int32_t id) {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  if (!database || id < 0 || id >= database->files->GetCount()) return false;
  const Cmp3File* file = database->files->GetAt(id);
  return file != nullptr && file->tag != nullptr;
}

std::string CJukebox::FileName(int32_t id) {
  return IsValidFile(id) ? database->files->GetAt(id)->tag->name : std::string();
}

std::vector<FileEntry> CJukebox::CopyView() {
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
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
  std::lock_guard<std::recursive_mutex> lock(queueMutex);
  std::vector<FileEntry> entries;
  entries.reserve(queue.size());
  for (int32_t id : queue) entries.push_back(FileEntry{FileName(id), id});
  return entries;
}

void CServerPlayerNotificationAdapter::OnSongFinished() { jukebox->OnSongFinished(); }

void CServerPlayerNotificationAdapter::OnError(const std::string& text) {
  LogMessage("%s", text.c_str());
}
