#include "client/NotifyListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include "protocol/Handshake.h"
#include "protocol/WireReader.h"

namespace {
constexpr std::chrono::seconds kRetryPause{1};
}  // namespace

CNotifyListener::CNotifyListener(Hooks hooks, std::chrono::milliseconds updatePeriod)
    : hooks(std::move(hooks)) {
  updater = std::make_unique<CPlaylistUpdater>(this->hooks.playlistBatch, updatePeriod);
  thread = std::thread([this] { Run(); });
}

CNotifyListener::~CNotifyListener() {
  {
    std::lock_guard<std::mutex> lock(activeMutex);
    stopping = true;
    // A receive waits up to the wire time-out; a stop does not.
    if (activeFd >= 0) ::shutdown(activeFd, SHUT_RDWR);
  }
  // Closing a socket does not end an accept waiting on it; the wake-up does.
  wakeUp.Signal();
  thread.join();
  // After the listener: it feeds the updater.
  updater.reset();
}

void CNotifyListener::CloseNotificationSocket() {
  reopen = true;
  wakeUp.Signal();
}

void CNotifyListener::SetActive(int fd) {
  std::lock_guard<std::mutex> lock(activeMutex);
  activeFd = fd;
  if (stopping && fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool CNotifyListener::Pause(std::chrono::milliseconds timeout) {
  pollfd wake{wakeUp.Fd(), POLLIN, 0};
  if (::poll(&wake, 1, static_cast<int>(timeout.count())) > 0 && (wake.revents & POLLIN)) wakeUp.Clear();
  std::lock_guard<std::mutex> lock(activeMutex);
  return !stopping;
}

void CNotifyListener::Run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(activeMutex);
      if (stopping) break;
    }
    if (reopen.exchange(false)) {
      listenSocket.Close();
      listenPort = -1;
      listening = -1;
    }
    Socket connection;
    try {
      connection = AcceptServerCallback();
      if (!connection) continue;  // woken
      Receive(connection);
    } catch (...) {  // a socket failure, a refused handshake, a malformed notification
      SetActive(-1);
      connection.Close();
      if (!Pause(kRetryPause)) break;
    }
  }
  listenSocket.Close();
  listening = -1;
}

Socket CNotifyListener::AcceptServerCallback() {
  const int port = hooks.settings().Port + 1;
  if (listenPort != port) {
    listenSocket.Close();
    listening = -1;
    // Set first: a port that cannot be listened on is reported once, not every second.
    listenPort = port;
    if (!ListenTcp(port, &listenSocket)) {
      listenSocket.Close();
      if (hooks.cannotListen) hooks.cannotListen();
      throw CSockException(CSockException::FAILED);
    }
    // Never blocks in accept when the peer vanished between poll and accept.
    ::fcntl(listenSocket.Fd(), F_SETFL, ::fcntl(listenSocket.Fd(), F_GETFL) | O_NONBLOCK);
    listening = port;
  }
  if (!listenSocket) throw CSockException(CSockException::FAILED);

  pollfd fds[2] = {{listenSocket.Fd(), POLLIN, 0}, {wakeUp.Fd(), POLLIN, 0}};
  if (::poll(fds, 2, -1) < 0) return Socket();
  if (fds[1].revents & POLLIN) {
    wakeUp.Clear();
    return Socket();
  }
  Socket connection;
  try {
    connection = AcceptTcp(listenSocket);
  } catch (const CSockException&) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Socket();
    throw;
  }
  SetActive(connection.Fd());
  try {
    const HandshakeRequest request = ReceivePushHandshake(connection.Fd());
    // Judged by the settings of now, not of when the wait began: a push for a service just
    // switched to must not be refused.
    const CConnectionSettings settings = hooks.settings();
    int32_t result = AUTH_OK;
    if (!request.ProvesPassword(settings.Password))
      result = AUTH_WRONG_PASSWORD;
    else if (request.service != settings.Mountpoint)
      result = AUTH_WRONG_SERVICE;
    SendAuthResult(connection.Fd(), result);
    if (result != AUTH_OK) throw CSockException(CSockException::FAILED);
  } catch (...) {
    SetActive(-1);  // before the socket closes: a stop must not shut down a reused descriptor
    throw;
  }
  return connection;
}

void CNotifyListener::Receive(Socket& connection) {
  WireReader in(connection.Fd());
  const Notification notification = ReceiveNotification(in);
  // Received whole: only now does it change anything.
  switch (notification.code) {
    case NOTIFY_ENTRIES_ADDED:
      for (const FileEntry& entry : notification.entries) updater->Push(entry);
      break;
    case NOTIFY_HEAD_REMOVED: updater->AddHeadRemovals(notification.value); break;
    case NOTIFY_STOPPED:
    case NOTIFY_MINUTES_LEFT:
    case NOTIFY_AUTO_FILL_OFF: hooks.playerChange(notification); break;
    default: break;  // unknown: acknowledged and ignored
  }
  SendAck(connection.Fd());
  SetActive(-1);
  connection.Close();
}
