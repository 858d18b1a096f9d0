#include "client/NotifyListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <iterator>
#include <system_error>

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
    std::lock_guard<std::mutex> lock(workersMutex);
    stopping = true;
    // A receive waits up to the wire time-out; a stop does not.
    for (const Worker& worker : workers)
      if (worker.fd >= 0) ::shutdown(worker.fd, SHUT_RDWR);
  }
  handshakes.CutAll();
  // Closing a socket does not end a poll waiting on it; the wake-up does.
  wakeUp.Signal();
  thread.join();
  // After the listener and its workers: they feed the updater.
  updater.reset();
}

void CNotifyListener::CloseNotificationSocket() {
  reopen = true;
  wakeUp.Signal();
}

bool CNotifyListener::Stopping() {
  std::lock_guard<std::mutex> lock(workersMutex);
  return stopping;
}

bool CNotifyListener::Pause(std::chrono::milliseconds timeout) {
  pollfd wake{wakeUp.Fd(), POLLIN, 0};
  if (::poll(&wake, 1, static_cast<int>(timeout.count())) > 0 && (wake.revents & POLLIN)) wakeUp.Clear();
  return !Stopping();
}

void CNotifyListener::Run() {
  while (!Stopping()) {
    Join(false);
    if (reopen.exchange(false)) {
      listenSocket.Close();
      listenPort = -1;
      listening = -1;
    }
    if (!Listen()) {
      Pause(kRetryPause);
      continue;
    }
    pollfd fds[2] = {{listenSocket.Fd(), POLLIN, 0}, {wakeUp.Fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      wakeUp.Clear();
      continue;
    }
    try {
      Start(AcceptTcp(listenSocket));
    } catch (const CSockException&) {
      // Nothing waiting after all (the peer went between poll and accept), or out of
      // descriptors: give the running connections time to end.
      if (errno != EAGAIN && errno != EWOULDBLOCK) Pause(kRetryPause);
    }
  }
  Join(true);
  listenSocket.Close();
  listening = -1;
}

bool CNotifyListener::Listen() {
  const int port = hooks.settings().Port + 1;
  if (listenPort != port) {
    listenSocket.Close();
    listening = -1;
    // Set first: a port that cannot be listened on is reported once, not every second.
    listenPort = port;
    if (!ListenTcp(port, &listenSocket)) {
      listenSocket.Close();
      if (hooks.cannotListen) hooks.cannotListen();
      return false;
    }
    // Never blocks in accept when the peer vanished between poll and accept.
    ::fcntl(listenSocket.Fd(), F_SETFL, ::fcntl(listenSocket.Fd(), F_GETFL) | O_NONBLOCK);
    listening = port;
  }
  return static_cast<bool>(listenSocket);
}

void CNotifyListener::Start(Socket connection) {
  std::lock_guard<std::mutex> lock(workersMutex);
  if (stopping) return;
  Worker& worker = workers.emplace_back();
  worker.fd = connection.Fd();
  try {
    worker.thread = std::thread([this, &worker, c = std::move(connection)]() mutable { Serve(worker, std::move(c)); });
  } catch (const std::system_error&) {
    workers.pop_back();  // no thread: the connection closes unserved
  }
}

void CNotifyListener::Serve(Worker& worker, Socket connection) {
  const int fd = connection.Fd();
  try {
    SocketDeadlines::Watch deadline = handshakes.Arm(fd, SocketDeadlines::Clock::now() + HANDSHAKE_TIMEOUT);
    const HandshakeRequest request = ReceivePushHandshake(fd);
    // Judged by the settings of now, not of when the connection came: a push for a service just
    // switched to must not be refused.
    const CConnectionSettings settings = hooks.settings();
    int32_t result = AUTH_OK;
    if (!request.ProvesPassword(settings.Password))
      result = AUTH_WRONG_PASSWORD;
    else if (request.service != settings.Mountpoint)
      result = AUTH_WRONG_SERVICE;
    if (!deadline.Disarm()) throw CSockException(CSockException::TIMED_OUT);
    SendAuthResult(fd, result);
    if (result != AUTH_OK) throw CSockException(CSockException::FAILED);
    Receive(fd);
  } catch (...) {  // a socket failure, a refused or overdue handshake, a malformed notification
    ++failures;
  }
  std::lock_guard<std::mutex> lock(workersMutex);
  // Before the socket closes: a stop must not shut down a reused descriptor.
  worker.fd = -1;
  worker.done = true;
}

void CNotifyListener::Receive(int fd) {
  WireReader in(fd);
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
  SendAck(fd);
}

void CNotifyListener::Join(bool all) {
  std::list<Worker> ended;
  {
    std::lock_guard<std::mutex> lock(workersMutex);
    for (auto it = workers.begin(); it != workers.end();) {
      const auto next = std::next(it);
      if (all || it->done) ended.splice(ended.end(), workers, it);
      it = next;
    }
  }
  for (Worker& worker : ended) worker.thread.join();
}
