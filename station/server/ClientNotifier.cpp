#include "station/server/ClientNotifier.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "protocol/Wire.h"
#include "station/Log.h"
#include "station/server/Jukebox.h"
#include "station/server/ServerContext.h"

CClientNotifier::CClientNotifier(CJukebox* jukebox, ServerContext& context,
                                 const std::string& ownerAddress, const std::string& ownerHost,
                                 const std::string& ownerPassword)
    : lastMinutes(NO_TIMER_MINUTES),
      jukebox(jukebox),
      context(context),
      owner{ownerHost, ownerAddress, ownerPassword} {
  thread = std::thread(&CClientNotifier::ThreadMain, this);
}

CClientNotifier::~CClientNotifier() {
  {
    std::lock_guard<std::mutex> lock(threadMutex);
    stopping = true;
    // A push waiting on an unreachable client ends now instead of after its time-out.
    if (activeSocket >= 0) ::shutdown(activeSocket, SHUT_RDWR);
  }
  wake.notify_all();
  thread.join();
}

void CClientNotifier::ThreadMain() {
  std::unique_lock<std::mutex> lock(threadMutex);
  while (!stopping) {
    lock.unlock();
    Notify();
    lock.lock();
    wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping; });
  }
}

CClientNotifier::Owner CClientNotifier::GetOwner() {
  std::lock_guard<std::recursive_mutex> lock(dataMutex);
  return owner;
}

bool CClientNotifier::Claim(const std::string& host, const std::string& address,
                            const std::string& password, std::string* ownerHost) {
  std::lock_guard<std::recursive_mutex> lock(dataMutex);
  if (!owner.host.empty() && owner.host != host) {
    *ownerHost = owner.host;
    return false;
  }
  owner = Owner{host, address, password};
  return true;
}

void CClientNotifier::Release() {
  std::lock_guard<std::recursive_mutex> lock(dataMutex);
  owner.host.clear();
}

void CClientNotifier::ClearPending() {
  std::lock_guard<std::recursive_mutex> lock(dataMutex);
  headRemoved = 0;
  addedEntries.clear();
  ++generation;
}

bool CClientNotifier::StillCurrent(uint64_t copiedGeneration) {
  std::lock_guard<std::recursive_mutex> lock(dataMutex);
  return generation == copiedGeneration;
}

void CClientNotifier::Notify() {
  Owner to;
  int removed;
  std::vector<PendingEntry> entries;
  bool stop;
  bool minutesChanged;
  int minutes;
  uint64_t copiedGeneration;
  {
    // Between whole commands, never in the middle of one.
    std::lock_guard<std::recursive_mutex> command(commandMutex);
    minutes = jukebox->GetMinutesLeft();
    std::lock_guard<std::recursive_mutex> data(dataMutex);
    removed = headRemoved;
    headRemoved = 0;
    entries.swap(addedEntries);
    stop = stopped;
    stopped = false;
    minutesChanged = minutes != lastMinutes;
    lastMinutes = minutes;
    to = owner;
    copiedGeneration = generation;
  }
  // Finished songs before new ones, new ones before a stop. A failed push is not retried.
  // What a CMD_GET_PLAYLIST cleared meanwhile is not sent: the client already has the queue.
  if (removed != 0 && StillCurrent(copiedGeneration)) Push(to, Notification{NOTIFY_HEAD_REMOVED, {}, removed});
  if (!entries.empty() && StillCurrent(copiedGeneration))
    Push(to, Notification{NOTIFY_ENTRIES_ADDED, std::move(entries), 0});
  if (stop) Push(to, Notification{NOTIFY_STOPPED, {}, 0});
  if (minutesChanged) Push(to, Notification{NOTIFY_MINUTES_LEFT, {}, minutes});
}

bool CClientNotifier::Connect(const std::string& address, Socket* socket) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(context.options.port + 1));
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s) return false;
  // Waited for in short slices, so that ending the service need not wait for an owner that
  // does not answer.
  if (::connect(s.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) return false;
    const auto deadline = std::chrono::steady_clock::now() + WireTimeout();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (stopping) return false;
      }
      pollfd p{s.Fd(), POLLOUT, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready > 0) break;
      if ((ready < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  const int flags = ::fcntl(s.Fd(), F_GETFL);
  if (flags < 0 || ::fcntl(s.Fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  int one = 1;
  ::setsockopt(s.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  *socket = std::move(s);
  return true;
}

bool CClientNotifier::Push(const Owner& to, const Notification& notification) {
  // Only ever the address the owner connected from; a host name the client claims is not trusted.
  const std::string address = to.address.substr(0, to.address.find(' '));
  if (address.empty()) return false;
  Socket socket;
  if (!Connect(address, &socket)) return false;
  {
    std::lock_guard<std::mutex> lock(threadMutex);
    if (stopping) return false;
    activeSocket = socket.Fd();
  }
  bool done = false;
  try {
    const int32_t result = SendPushHandshake(socket.Fd(), LocalHostName(), to.password, jukebox->name);
    if (result == AUTH_WRONG_PASSWORD) {
      LogMessage("Error: Client password authentication failed!");
    } else if (result != AUTH_WRONG_SERVICE) {
      WireBuffer message;
      AppendNotification(message, notification);
      message.Send(socket.Fd());
      WireReader in(socket.Fd());
      ReceiveAck(in);
      done = true;
    }
  } catch (const CSockException&) {
  }
  std::lock_guard<std::mutex> lock(threadMutex);
  activeSocket = -1;
  return done;
}
