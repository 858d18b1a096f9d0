// What the server does for each command code, and what it reads and replies.
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "protocol/Messages.h"
#include "protocol/Protocol.h"
#include "protocol/StreamSettings.h"
#include "protocol/Wire.h"
#include "station/Log.h"
#include "station/server/Jukebox.h"
#include "station/server/LocalHost.h"
#include "station/server/ProtocolServer.h"
#include "station/server/ServerContext.h"
#include "station/stream/StreamPlayer.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Ends the command without a further reply (the client sees the connection close).
[[noreturn]] void EndCommand() { throw std::runtime_error("command ended"); }

// Sends a file list or the queue, then reads the client's acknowledgement.
void SendEntries(int fd, WireReader& in, const std::vector<FileEntry>& entries) {
  WireBuffer out;
  AppendFileList(out, entries);
  out.Send(fd);
  ReceiveAck(in);
}

std::vector<FileEntry> CopyViewOrEnd(CJukebox& s) {
  Lock lock(s.queueMutex);
  if (!s.database) EndCommand();
  return s.CopyView();
}

// The queue as the client will show it; what waits to be pushed about it is dropped.
std::vector<FileEntry> CopyQueueForClient(CJukebox& s) {
  Lock lock(s.queueMutex);
  if (!s.database) EndCommand();
  s.notifier->ClearPending();
  return s.CopyQueue();
}

// Positions in the order received, each counted in the queue as the previous ones left it.
// Returns whether the head was marked as removed.
bool ApplyRemovals(CJukebox& s, const std::vector<int32_t>& positions) {
  bool headRemoved = false;
  for (int32_t position : positions) {
    if (position == 0) headRemoved = true;
    if (static_cast<uint32_t>(position) < s.queue.size()) s.queue.erase(s.queue.begin() + position);
  }
  return headRemoved;
}

// What the client sends after the handshake, read whole before the command lock is taken, so
// that a client that sends slowly holds up nobody but itself.
struct Request {
  int32_t value = 0;              // 3: the preset index; 7 to 12: the value
  FilterRequest filter;           // 2
  std::vector<int32_t> numbers;   // 4: file numbers; 5: positions
  MoveRequest move;               // 15
  std::optional<ServiceRequest> service;  // 3, when the service had no player yet
};

Request ReceiveRequest(CJukebox& s, int fd, WireReader& in, int32_t code) {
  const int32_t limit = s.context.options.maxQueueLength;
  Request r;
  switch (code) {
    case CMD_APPLY_FILTER:
      r.filter = ReceiveFilterRequest(in);
      break;
    case CMD_OPEN_SERVICE: {
      bool hasPlayer;
      {
        Lock lock(s.queueMutex);
        hasPlayer = s.player != nullptr;
      }
      SendInt(fd, hasPlayer ? 1 : 0);
      if (!hasPlayer) r.service = ReceiveServiceRequest(in);
      r.value = in.Int();
      break;
    }
    case CMD_ADD_TO_PLAYLIST:
    case CMD_DELETE_FROM_PLAYLIST:
      r.numbers = ReceiveIntList(in, limit);
      break;
    case CMD_SET_TIMER_MODE:
    case CMD_SET_PLAYER_STATUS:
    case CMD_SET_AUTO_FILL:
    case CMD_SET_SHUFFLE:
    case CMD_SET_REPEAT:
    case CMD_SET_TIMER_MINUTES:
      r.value = in.Int();
      break;
    case CMD_MOVE_PLAYLIST_ITEMS:
      r.move = ReceiveMoveRequest(in, limit);
      break;
    default:
      break;
  }
  return r;
}

// After the head was removed, a running player moves on to the new head.
void RestartRule(CJukebox& s, bool headRemoved) {
  if (!headRemoved) return;
  Lock lock(s.queueMutex);
  if (s.player && s.player->GetState() != PLAYER_STOPPED) s.PlayNext();
}

int ClampThreshold(const ServerContext& context, int64_t threshold) {
  return static_cast<int>(std::min<int64_t>(threshold, context.options.maxAutoFillThreshold));
}

void ApplyFilter(CJukebox& s, int fd, WireReader& in, const FilterRequest& request) {
  const int32_t index = request.presetIndex;
  const std::string& wildcard = request.wildcard;
  std::vector<FileEntry> view;
  {
    Lock lock(s.queueMutex);
    if (!s.database) EndCommand();
    CMp3DbFilter& db = *s.database;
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
    s.fillPosition = 0;
    view = s.CopyView();
  }
  SendEntries(fd, in, view);
  s.AutoFill();
}

void OpenService(CJukebox& s, int fd, WireReader& in, const Request& r) {
  bool hasPlayer;
  {
    Lock lock(s.queueMutex);
    hasPlayer = s.player != nullptr;
  }
  // Another connection may have built the player since this one answered; the settings it sent
  // then go unused, as for any service that has its player.
  if (r.service && !hasPlayer) {
    const ServiceRequest& request = *r.service;
    s.databaseName = request.database;
    s.OpenDatabase();  // logs and throws when the database cannot be loaded
    const int32_t threshold = request.autoFillThreshold;
    const int32_t minutes = request.timerMinutes;
    CStreamSettings settings = CompleteStreamSettings(request.stream, s.context.options.icecastPassword, s.name);
    std::string reason;
    if (!PinStreamUrlToLocalIcecast(&settings.StreamUrl, s.context.options.icecastPort, &reason)) {
      LogMessage("Error: stream of service %s refused: %s", Printable(s.name).c_str(),
                 Printable(reason).c_str());
      EndCommand();
    }
    {
      Lock lock(s.queueMutex);
      s.autoFillThreshold = ClampThreshold(s.context, threshold);
      s.timerMinutes = minutes;
    }
    s.CreatePlayer(settings);
  }

  int32_t index = r.value;
  // The whole state is taken at once, so the client sees one state; it is sent after the lock.
  ServiceState state;
  {
    Lock lock(s.queueMutex);
    if (!s.database) EndCommand();
    CMp3DbFilter& db = *s.database;
    const int presets = db.presets.GetCount();
    if (index >= presets) index = presets - 1;
    if (index >= 0) {
      db.SelectPreset(index);
      db.ApplyFilter(true);
    } else {
      db.ApplyFilter(false);
    }
    state.files = s.CopyView();
    s.notifier->ClearPending();
    state.queue = s.CopyQueue();
    state.selectedPreset = index;
    for (int i = 0; i < presets; ++i) {
      const CFilter* preset = db.presets.GetAt(i);
      state.presets.push_back(PresetEntry{preset->presetName, preset->name});
      if (preset->presetName == db.currentFilter->presetName) state.selectedPreset = i;
    }
    state.playerState = s.player ? s.player->GetState() : PLAYER_STOPPED;
    state.autoFillWord =
        static_cast<int32_t>(static_cast<uint32_t>(s.autoFillThreshold) | (s.autoFill ? AUTO_FILL_FLAG : 0u));
    state.random = s.random ? 1 : 0;
    state.repeat = s.repeat ? 1 : 0;
    state.timerMinutes = s.timerMinutes;
    state.minutesLeft = s.GetMinutesLeft();
  }
  SendServiceState(fd, in, EncodeServiceState(state));
}

void RunCommand(CJukebox& s, int fd, WireReader& in, int32_t code, const Request& r) {
  ServerContext& context = s.context;
  switch (code) {
    case CMD_GET_FILE_LIST:
      SendEntries(fd, in, CopyViewOrEnd(s));
      break;
    case CMD_GET_PLAYLIST:
      SendEntries(fd, in, CopyQueueForClient(s));
      break;
    case CMD_APPLY_FILTER:
      ApplyFilter(s, fd, in, r.filter);
      break;
    case CMD_OPEN_SERVICE:
      OpenService(s, fd, in, r);
      break;
    case CMD_ADD_TO_PLAYLIST: {
      Lock lock(s.queueMutex);
      if (!s.database) EndCommand();
      for (int32_t id : r.numbers) {
        if (s.IsValidFile(id) && static_cast<int>(s.queue.size()) < context.options.maxQueueLength)
          s.queue.push_back(id);
      }
      break;
    }
    case CMD_DELETE_FROM_PLAYLIST: {
      bool headRemoved;
      {
        Lock lock(s.queueMutex);
        headRemoved = ApplyRemovals(s, r.numbers);
      }
      s.AutoFill();
      RestartRule(s, headRemoved);
      break;
    }
    case CMD_SET_TIMER_MODE: {
      const int32_t mode = r.value;
      Lock lock(s.queueMutex);
      s.timerMode = mode;
      s.timerStart = mode > 0 ? context.now() : -1;
      break;
    }
    case CMD_SET_PLAYER_STATUS: {
      const int32_t value = r.value;
      Lock lock(s.queueMutex);
      if (!s.player) break;
      if (value == PLAYER_PLAYING) {
        if (s.player->GetState() != PLAYER_PLAYING) s.PlayNext();
      } else if (value == PLAYER_PAUSED) {
        s.player->Pause();
      } else if (value == PLAYER_STOPPED) {
        s.player->Stop();
      } else {
        LogMessage(
            "Error: Unrecognized Player Status command code received from client (command code %d)",
            value);
      }
      break;
    }
    case CMD_SET_AUTO_FILL: {
      const uint32_t word = static_cast<uint32_t>(r.value);
      {
        Lock lock(s.queueMutex);
        s.autoFill = (word & AUTO_FILL_FLAG) != 0;
        s.autoFillThreshold = ClampThreshold(context, word & AUTO_FILL_THRESHOLD_MASK);
      }
      s.AutoFill();
      break;
    }
    case CMD_SET_SHUFFLE: {
      Lock lock(s.queueMutex);
      s.random = r.value != 0;
      break;
    }
    case CMD_SET_REPEAT: {
      {
        Lock lock(s.queueMutex);
        s.repeat = r.value != 0;
      }
      s.AutoFill();
      break;
    }
    case CMD_SET_TIMER_MINUTES: {
      Lock lock(s.queueMutex);
      s.timerMinutes = r.value;
      break;
    }
    case CMD_UPDATE_DATABASE:
      s.OpenDatabase();
      break;
    case CMD_RELEASE_SERVICE:
      s.notifier->Release();
      break;
    case CMD_MOVE_PLAYLIST_ITEMS: {
      bool headRemoved;
      {
        Lock lock(s.queueMutex);
        headRemoved = ApplyRemovals(s, r.move.removals);
        for (const auto& [position, id] : r.move.insertions) {
          if (!s.IsValidFile(id) || static_cast<int>(s.queue.size()) >= context.options.maxQueueLength)
            continue;
          // A position beyond the end (or negative) appends: the queue stays intact.
          if (static_cast<uint32_t>(position) <= s.queue.size())
            s.queue.insert(s.queue.begin() + position, id);
          else
            s.queue.push_back(id);
        }
      }
      s.AutoFill();
      RestartRule(s, headRemoved);
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool DispatchCommand(CJukebox& s, int fd, int32_t code) {
  if (code == CMD_RESTART_SERVICE) return true;
  {
    Lock lock(s.queueMutex);
    if (!s.database && !s.player && code != CMD_OPEN_SERVICE) return false;
  }
  if (static_cast<uint32_t>(code) > CMD_MOVE_PLAYLIST_ITEMS) {
    LogMessage("Error: Unrecognized command code received from client (command code %d)", code);
    return false;
  }
  try {
    WireReader in(fd);
    const Request request = ReceiveRequest(s, fd, in, code);
    Lock command(s.notifier->commandMutex);
    if (s.ended) return false;  // taken out of the map while this command read its request
    RunCommand(s, fd, in, code, request);
  } catch (...) {
    // A command that fails part-way ends silently; every lock is released on the way out.
  }
  return false;
}

void EndServiceIfEmpty(ServerContext& context, const ServiceMap::Ptr& service) {
  auto empty = [&] {
    Lock lock(service->queueMutex);
    return !service->database && !service->player;
  };
  if (!empty()) return;
  // Under the command lock no command of this service is half done.
  Lock command(service->notifier->commandMutex);
  if (!empty()) return;
  service->ended = true;
  context.services.Erase(service->name, service);
}

void SendJukeboxInfo(int fd, CJukebox& s) {
  ServiceRecord record;
  const CClientNotifier::Owner owner = s.notifier->GetOwner();
  record.name = s.name;
  record.ownerHost = owner.host;
  record.ownerAddress = owner.address;
  {
    Lock lock(s.queueMutex);
    if (s.player) {
      const auto* streamPlayer = dynamic_cast<const StreamPlayer*>(s.player.get());
      record.idle = streamPlayer != nullptr && streamPlayer->IsIdle() ? 1 : 0;
    }
    record.queueLength = static_cast<int32_t>(s.queue.size());
    record.autoFill = s.autoFill ? 1 : 0;
    record.timerMode = s.timerMode;
    record.minutesLeft = s.GetMinutesLeft();
  }
  WireBuffer out;
  AppendServiceRecord(out, record);
  out.Send(fd);
}

void AdminCommand(ServerContext& context, int32_t code, int fd) {
  switch (code) {
    case CMD_LIST_SERVICES: {
      const std::vector<ServiceMap::Ptr> services = context.services.Snapshot();
      SendInt(fd, static_cast<int32_t>(services.size()));
      for (const ServiceMap::Ptr& service : services) SendJukeboxInfo(fd, *service);
      break;
    }
    case CMD_TERMINATE_SERVICE: {
      const int32_t k = ReceiveInt(fd);
      ServiceMap::Ptr removed = context.services.EraseAt(k);
      removed.reset();  // ends the service unless a connection still works with it
      SendInt(fd, 0);
      break;
    }
    case CMD_SHUTDOWN_MACHINE:
      if (context.powerOff) context.powerOff();
      break;
    default:
      break;
  }
}
