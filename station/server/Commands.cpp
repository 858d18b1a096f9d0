// The service commands: one table of code, what the command needs, and its two steps; one small
// function per step.
#include <algorithm>
#include <iterator>
#include <optional>

#include "protocol/Messages.h"
#include "protocol/Protocol.h"
#include "protocol/StreamSettings.h"
#include "protocol/Wire.h"
#include "station/Log.h"
#include "station/server/CommandEnded.h"
#include "station/server/Jukebox.h"
#include "station/server/IcecastUrl.h"
#include "station/server/ProtocolServer.h"
#include "station/server/ServerContext.h"

namespace {

// What the client sends after the handshake, read whole before the command lock is taken, so
// that a client that sends slowly holds up nobody but itself.
struct Request {
  int32_t value = 0;              // the preset index of an open; the value of a setting
  FilterRequest filter;
  std::vector<int32_t> numbers;   // file numbers to add; positions to delete
  MoveRequest move;
  std::optional<ServiceRequest> service;  // an open, when the service had no player yet
};

// One command on one connection.
struct Call {
  CJukebox& service;
  int fd;
  WireReader& in;
  Request request;
};

// Sends a file list or the queue, then reads the client's acknowledgement.
void SendEntries(Call& c, const std::vector<FileEntry>& entries) {
  WireBuffer out;
  AppendFileList(out, entries);
  out.Send(c.fd);
  ReceiveAck(c.in);
}

// Reading the request.

void ReceiveFilter(Call& c) { c.request.filter = ReceiveFilterRequest(c.in); }

void ReceiveOpen(Call& c) {
  const bool hasPlayer = c.service.HasPlayer();
  SendInt(c.fd, hasPlayer ? 1 : 0);
  if (!hasPlayer) c.request.service = ReceiveServiceRequest(c.in);
  c.request.value = c.in.Int();
}

// The count of a list the client sends. A list longer than the queue's bound could never be
// applied whole, and a negative count names no list: either is refused, and logged, before
// anything of the list is read.
int32_t ReceiveListCount(Call& c, const char* what, bool lengthens) {
  const int32_t count = c.in.Int();
  const int32_t bound = c.service.context.options.maxQueueLength;
  if (count >= 0 && count <= bound) return count;
  if (lengthens && count > bound)
    c.service.LogQueueBound(what);
  else
    c.service.LogRefusedList(what, count);
  throw CommandEnded("the list's count is refused");
}

std::vector<int32_t> ReceiveList(Call& c, const char* what, bool lengthens) {
  std::vector<int32_t> values(static_cast<size_t>(ReceiveListCount(c, what, lengthens)));
  for (int32_t& value : values) value = c.in.Int();
  return values;
}

void ReceivePositions(Call& c) { c.request.numbers = ReceiveList(c, "a deletion", false); }

void ReceiveAdditions(Call& c) { c.request.numbers = ReceiveList(c, "an addition", true); }

void ReceiveValue(Call& c) { c.request.value = c.in.Int(); }

void ReceiveMove(Call& c) {
  MoveRequest& move = c.request.move;
  move.removals = ReceiveList(c, "a move", false);
  move.insertions.resize(static_cast<size_t>(ReceiveListCount(c, "a move", true)));
  for (Insertion& insertion : move.insertions) {
    insertion.position = c.in.Int();
    insertion.id = c.in.Int();
  }
}

// Running it, under the command lock.

void GetFileList(Call& c) {
  if (!c.service.HasDatabase()) throw CommandEnded("the service has no database", false);
  SendEntries(c, c.service.CopyView());
}

void GetPlaylist(Call& c) { SendEntries(c, c.service.CopyQueueForClient()); }

void ApplyFilter(Call& c) {
  const FilterRequest& filter = c.request.filter;
  SendEntries(c, c.service.ApplyFilter(filter.presetIndex, filter.wildcard));
  c.service.AutoFill();
}

// Builds the player from the settings the client sent, unless the service has one.
void MakePlayer(CJukebox& s, const ServiceRequest& request) {
  s.OpenDatabase(request.database);  // logs and throws when the database cannot be loaded
  const ServerOptions& options = s.context.options;
  CStreamSettings settings = CompleteStreamSettings(request.stream, options.icecastPassword, s.name);
  std::string reason;
  if (!PinStreamUrlToIcecast(&settings.StreamUrl, options.icecastAddress, options.icecastPort,
                             &reason)) {
    // Nothing streams until one of the two changes: say which, and where Icecast is expected.
    const std::string accepted = IcecastUrl(options.icecastAddress, options.icecastPort);
    LogMessage("Error: stream of service %s refused: the Stream URL \"%s\" %s. The Icecast "
               "password is only sent to %s: set zubPlayer's Stream URL to it, or zubStation's "
               "settings IcecastAddress and IcecastPort to where Icecast listens.",
               Printable(s.name).c_str(), Printable(request.stream.StreamUrl).c_str(),
               Printable(reason).c_str(), accepted.c_str());
    throw CommandEnded("the stream is refused");
  }
  s.SetUp(request.autoFillThreshold, request.timerMinutes);
  s.CreatePlayer(settings);
}

void OpenService(Call& c) {
  // Another connection may have built the player since this one answered; the settings it sent
  // then go unused, as for any service that has its player.
  if (c.request.service && !c.service.HasPlayer()) MakePlayer(c.service, *c.request.service);
  // Sent after the lock: a slow client holds up nobody.
  SendServiceState(c.fd, c.in, EncodeServiceState(c.service.SelectPresetAndCopyState(c.request.value)));
}

void AddToPlaylist(Call& c) { c.service.Enqueue(c.request.numbers); }
void DeleteFromPlaylist(Call& c) { c.service.RemoveFromQueue(c.request.numbers); }
void MovePlaylistItems(Call& c) { c.service.MoveInQueue(c.request.move); }
void SetTimerMode(Call& c) { c.service.SetTimerMode(c.request.value); }
void SetPlayerStatus(Call& c) { c.service.SetPlayerStatus(c.request.value); }
void SetAutoFill(Call& c) { c.service.SetAutoFillWord(static_cast<uint32_t>(c.request.value)); }
void SetShuffle(Call& c) { c.service.SetShuffle(c.request.value != 0); }
void SetRepeat(Call& c) { c.service.SetRepeat(c.request.value != 0); }
void SetTimerMinutes(Call& c) { c.service.SetTimerMinutes(c.request.value); }
void UpdateDatabase(Call& c) { c.service.ReloadDatabase(); }
void ReleaseService(Call& c) { c.service.notifier->Release(); }

// What a command needs of its service.
enum class Needs {
  Nothing,      // the open makes the service; a restart deletes it, open or not
  OpenService,  // a database or a player; on any other service the command does nothing
};

struct Command {
  int32_t code;
  Needs needs;
  void (*receive)(Call&);  // reads the request, before the command lock; null: nothing to read
  void (*run)(Call&);      // under the command lock; null: the connection deletes the service
};

// Sorted by code.
constexpr Command commands[] = {
    {CMD_GET_FILE_LIST, Needs::OpenService, nullptr, GetFileList},
    {CMD_GET_PLAYLIST, Needs::OpenService, nullptr, GetPlaylist},
    {CMD_APPLY_FILTER, Needs::OpenService, ReceiveFilter, ApplyFilter},
    {CMD_OPEN_SERVICE, Needs::Nothing, ReceiveOpen, OpenService},
    {CMD_ADD_TO_PLAYLIST, Needs::OpenService, ReceiveAdditions, AddToPlaylist},
    {CMD_DELETE_FROM_PLAYLIST, Needs::OpenService, ReceivePositions, DeleteFromPlaylist},
    {CMD_RESTART_SERVICE, Needs::Nothing, nullptr, nullptr},
    {CMD_SET_TIMER_MODE, Needs::OpenService, ReceiveValue, SetTimerMode},
    {CMD_SET_PLAYER_STATUS, Needs::OpenService, ReceiveValue, SetPlayerStatus},
    {CMD_SET_AUTO_FILL, Needs::OpenService, ReceiveValue, SetAutoFill},
    {CMD_SET_SHUFFLE, Needs::OpenService, ReceiveValue, SetShuffle},
    {CMD_SET_REPEAT, Needs::OpenService, ReceiveValue, SetRepeat},
    {CMD_SET_TIMER_MINUTES, Needs::OpenService, ReceiveValue, SetTimerMinutes},
    {CMD_UPDATE_DATABASE, Needs::OpenService, nullptr, UpdateDatabase},
    {CMD_RELEASE_SERVICE, Needs::OpenService, nullptr, ReleaseService},
    {CMD_MOVE_PLAYLIST_ITEMS, Needs::OpenService, ReceiveMove, MovePlaylistItems},
};

const Command* FindCommand(int32_t code) {
  const auto found = std::lower_bound(std::begin(commands), std::end(commands), code,
                                      [](const Command& c, int32_t k) { return c.code < k; });
  return found != std::end(commands) && found->code == code ? found : nullptr;
}

}  // namespace

bool DispatchCommand(CJukebox& s, int fd, int32_t code) {
  const Command* command = FindCommand(code);
  if ((command == nullptr || command->needs == Needs::OpenService) && !s.IsOpen()) return false;
  if (command == nullptr) {
    LogMessage("Error: Unrecognized command code received from client (command code %d)", code);
    return false;
  }
  if (command->run == nullptr) return true;
  try {
    WireReader in(fd);
    Call call{s, fd, in, {}};
    if (command->receive) command->receive(call);
    const CommandTurns::Turn turn = s.TakeCommandTurn();
    if (!turn) return false;  // the service stayed busy: logged, and the client sees the close
    const std::unique_lock<std::mutex> lock = s.LockCommands();
    if (s.Ended()) return false;  // taken out of the map while this command read its request
    command->run(call);
  } catch (const CommandEnded& ended) {
    // Ended on purpose, and the client sees the close: every refusal leaves a line, where it
    // arose or here.
    if (!ended.Logged())
      LogMessage("Error: service %s refused command %d: %s", Printable(s.name).c_str(), code, ended.what());
  } catch (const CSockException&) {
    // The client went away or stalled part-way: nobody is left to answer, nothing is lost.
  } catch (const Exception& e) {
    LogException(e);
  } catch (const std::exception& e) {
    LogMessage("Error: %s", e.what());
  }
  return false;
}

void EndServiceIfEmpty(ServerContext& context, const ServiceMap::Ptr& service) {
  auto empty = [&] { return !service->IsOpen(); };
  if (!empty()) return;
  // Under the command lock no command of this service is half done.
  const std::unique_lock<std::mutex> command = service->LockCommands();
  if (!empty()) return;
  service->MarkEnded();
  context.services.Erase(service->name, service);
}
