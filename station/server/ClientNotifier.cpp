#include "station/server/ClientNotifier.h"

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
    : jukebox(jukebox),
      context(context),
      owner{ownerHost, ownerAddress, ownerPassword},
      lastMinutes(NO_TIMER_MINUTES) {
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
  std::lock_guard<std::mutex> lock(dataMutex);
  return owner;
}

std::optional<std::string> CClientNotifier::Claim(const std::string& host, const std::string& address,
                                                  const std::string& password) {
  std::lock_guard<std::mutex> lock(dataMutex);
  if (!owner.host.empty() && owner.host != host) return owner.host;
  owner = Owner{host, address, password};
  return std::nullopt;
}

void CClientNotifier::Release() {
  std::lock_guard<std::mutex> lock(dataMutex);
  owner.host.clear();
}

void CClientNotifier::AddEntry(const PendingEntry& entry) {
  std::lock_guard<std::mutex> lock(dataMutex);
  addedEntries.push_back(entry);
}

void CClientNotifier::CountHeadRemoved() {
  std::lock_guard<std::mutex> lock(dataMutex);
  ++headRemoved;
}

void CClientNotifier::MarkStopped() {
  std::lock_guard<std::mutex> lock(dataMutex);
  stopped = true;
}

void CClientNotifier::ClearPending() {
  std::lock_guard<std::mutex> lock(dataMutex);
  headRemoved = 0;
  addedEntries.clear();
  ++generation;
}

bool CClientNotifier::StillCurrent(uint64_t copiedGeneration) {
  std::lock_guard<std::mutex> lock(dataMutex);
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
    const std::unique_lock<std::mutex> command = jukebox->LockCommands();
    minutes = jukebox->GetMinutesLeft();
    std::lock_guard<std::mutex> data(dataMutex);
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

bool CClientNotifier::Stopping() {
  std::lock_guard<std::mutex> lock(threadMutex);
  return stopping;
}

bool CClientNotifier::Push(const Owner& to, const Notification& notification) {
  // Only ever the address the owner connected from; a host name the client claims is not trusted.
  const std::string address = to.address.substr(0, to.address.find(' '));
  if (address.empty()) return false;
  Socket socket;
  // Asked in short slices, so that ending the service need not wait for an owner that does not
  // answer.
  if (!ConnectTcp(address, context.options.port + 1, &socket, [this] { return Stopping(); }))
    return false;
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
    // The owner went away or stopped answering: the push is dropped (pushes are not retried),
    // and not logged, for an owner that is gone would add a line every 100 ms.
  }
  std::lock_guard<std::mutex> lock(threadMutex);
  activeSocket = -1;
  return done;
}
