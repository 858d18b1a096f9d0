/*
 * Runs each client command over its own command connection. OpenCommandConnection connects and
 * completes the handshake, then the function writes the command's data and reads any reply on the
 * returned Socket, whose destruction closes the connection when the function returns or throws.
 * The richer commands interleave reading with acknowledgements. Each list received is passed to a
 * caller's callback and only then acknowledged with SendAck, so the server waits while the window
 * takes the data.
 */
#include "client/ClientCommands.h"

#include <stdexcept>

#include "client/CommandConnection.h"
#include "protocol/Wire.h"
#include "protocol/WireReader.h"

void ExchangeCommand(const CConnectionSettings& settings, int32_t code, bool readReply) {
  Socket socket = OpenCommandConnection(code, settings);
  // The reply int is read only to wait for the server's answer; its value is dropped.
  if (readReply) ReceiveInt(socket);
}

void ExchangeCommandValue(const CConnectionSettings& settings, int32_t code, int32_t value, bool readReply) {
  Socket socket = OpenCommandConnection(code, settings);
  SendInt(socket, value);
  if (readReply) ReceiveInt(socket);
}

void ReleaseService(const CConnectionSettings& settings, std::chrono::milliseconds within) {
  // The returned Socket is a temporary, so the connection closes as soon as the handshake, bounded
  // by within, succeeds. The command code in the handshake is the whole request.
  OpenCommandConnection(CMD_RELEASE_SERVICE, settings, within);
}

void SendListCommand(const CConnectionSettings& settings, int32_t code, const std::vector<int32_t>& values) {
  Socket socket = OpenCommandConnection(code, settings);
  SendIntList(socket.Fd(), values);
}

void SendMoveCommand(const CConnectionSettings& settings, const MoveRequest& move) {
  Socket socket = OpenCommandConnection(CMD_MOVE_PLAYLIST_ITEMS, settings);
  SendMoveRequest(socket.Fd(), move);
}

void ApplyFilterCommand(const CConnectionSettings& settings, const FilterRequest& request,
                        const std::function<void(const std::vector<FileEntry>&)>& files) {
  Socket socket = OpenCommandConnection(CMD_APPLY_FILTER, settings);
  const int fd = socket.Fd();
  WireReader in(fd);
  SendFilterRequest(fd, request);
  // The callback runs before SendAck, so the server waits until the list has been taken.
  files(ReceiveFileList(in));
  SendAck(fd);
}

std::vector<ServiceRecord> ListServices(const CConnectionSettings& settings) {
  Socket socket = OpenCommandConnection(CMD_LIST_SERVICES, settings);
  WireReader in(socket.Fd());
  return ReceiveServiceList(in);
}

void OpenService(const CConnectionSettings& settings, const CStreamSettings& stream, int32_t presetIndex,
                 const OpenServiceSteps& steps) {
  Socket socket = OpenCommandConnection(CMD_OPEN_SERVICE, settings);
  const int fd = socket.Fd();
  WireReader in(fd);
  // 0: the service has no player yet and is made with these values.
  const bool making = in.Int() == 0;
  // The first int decides whether the service must be created. Only then are database, auto-fill
  // threshold, timer and stream settings sent; the preset index follows either way.
  if (making) SendServiceRequest(fd, {settings.Database, settings.AutoFillThreshold, settings.Timer, stream});
  SendInt(fd, presetIndex);
  ServiceState state;
  try {
    // After a creating request, a connection closed at this first reply int is how a refused
    // creation shows. Any other socket failure is rethrown as it came.
    state.total = in.Int();
  } catch (const CSockException& e) {
    // zubStation ends an open it cannot carry out by closing; its log says why.
    if (making && e.GetCode() == CSockException::PEER_CLOSED)
      throw std::runtime_error(ServiceNotOpenedText(settings.Mountpoint));
    throw;
  }
  // Files, queue and the rest arrive in that order, each acknowledged after its callback, so these
  // calls must keep the server's order.
  steps.files(ReceiveFileList(in));
  SendAck(fd);
  steps.queue(ReceiveFileList(in));
  SendAck(fd);
  ReceiveServiceTail(in, &state);
  steps.rest(state);
  SendAck(fd);
}
