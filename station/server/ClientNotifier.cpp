#include "station/server/ClientNotifier.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <utility>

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
  // While pushes do not get through, the passes come further apart: an owner that is away for
  // long costs a connection attempt now and then, not ten a second.
  constexpr std::chrono::milliseconds period(100), longestPause(5000);
  std::chrono::milliseconds pause = period;
  std::unique_lock<std::mutex> lock(threadMutex);
  while (!stopping) {
    lock.unlock();
    const bool done = Notify();
    // The service's one periodic thread also writes the count of its commands given up once it
    // is due, rather than when the next one is given up, which may be never.
    const int reportIn = jukebox->ReportCommandsGivenUp();
    lock.lock();
    pause = done ? period : std::min(pause * 2, longestPause);
    std::chrono::milliseconds wait = pause;
    if (reportIn >= 0) wait = std::min(wait, std::chrono::milliseconds(reportIn));
    wake.wait_for(lock, wait, [this] { return stopping; });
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
  pending.addedEntries.push_back(entry);
}

void CClientNotifier::CountHeadRemoved() {
  std::lock_guard<std::mutex> lock(dataMutex);
  ++pending.headRemoved;
}

void CClientNotifier::MarkStopped() {
  std::lock_guard<std::mutex> lock(dataMutex);
  pending.stopped = true;
}

void CClientNotifier::ClearPending() {
  std::lock_guard<std::mutex> lock(dataMutex);
  pending.headRemoved = 0;
  pending.addedEntries.clear();
}

std::unique_lock<std::mutex> CClientNotifier::HoldPushes() {
  {
    std::unique_lock<std::mutex> lock(threadMutex);
    cutShort = true;
    // No push starts meanwhile (cutShort, and the caller holds the command lock), so the one on
    // the wire is the one waited for. The receiver proves nothing: whoever answers at the owner's
    // address may never acknowledge, and the command must not wait for it.
    if (activeSocket >= 0 && delivering &&
        !pushEnded.wait_for(lock, context.options.pushAcknowledgementWait, [this] { return !delivering; }))
      unacknowledged = true;
    if (activeSocket >= 0) ::shutdown(activeSocket, SHUT_RDWR);
  }
  std::unique_lock<std::mutex> held(pushMutex);
  std::lock_guard<std::mutex> lock(threadMutex);
  cutShort = false;
  return held;
}

void CClientNotifier::Fold(size_t queueLength) {
  std::vector<PendingEntry>& entries = pending.addedEntries;
  if (entries.size() <= queueLength) return;
  const size_t gone = entries.size() - queueLength;
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(gone));
  pending.headRemoved -= static_cast<int>(std::min<size_t>(gone, static_cast<size_t>(pending.headRemoved)));
}

bool CClientNotifier::PutBack(Pending unsent, int minutesBefore, const Owner& to, size_t queueLength) {
  // Released, or taken over by another client: nobody is left who shows these changes.
  if (owner.host.empty() || owner.host != to.host) return false;
  lastMinutes = minutesBefore;  // what the client knows: the next pass compares with it
  pending.headRemoved += unsent.headRemoved;
  unsent.addedEntries.insert(unsent.addedEntries.end(), pending.addedEntries.begin(), pending.addedEntries.end());
  pending.addedEntries = std::move(unsent.addedEntries);
  pending.stopped = pending.stopped || unsent.stopped;
  Fold(queueLength);
  return true;
}

bool CClientNotifier::Notify() {
  // Started between whole commands, never in the middle of one; until it ends, no command hands
  // the client the queue (HoldPushes).
  std::unique_lock<std::mutex> command = jukebox->LockCommands();
  const std::lock_guard<std::mutex> pass(pushMutex);
  Owner to;
  Pending unsent;
  int minutes = NO_TIMER_MINUTES;
  int minutesBefore = NO_TIMER_MINUTES;
  jukebox->WithQueueState([&](const CJukebox::QueueState& now) {
    std::lock_guard<std::mutex> data(dataMutex);
    unsent = std::move(pending);
    pending = Pending();
    // Only the player's state of now is worth telling: a stop that the owner's Play has since
    // overtaken would show it a stopped player while the stream plays.
    unsent.stopped = unsent.stopped && now.stopped;
    minutes = now.minutesLeft;
    minutesBefore = lastMinutes;
    lastMinutes = minutes;
    to = owner;
  });
  command.unlock();
  // Finished songs before new ones, new ones before a stop. The first push that reaches nothing
  // of the client ends the pass: it and those after it wait for the next.
  auto send = [&](bool due, const Notification& notification) { return !due || Push(to, notification); };
  bool reached = send(unsent.headRemoved != 0, Notification{NOTIFY_HEAD_REMOVED, {}, unsent.headRemoved});
  if (reached) unsent.headRemoved = 0;
  reached = reached && send(!unsent.addedEntries.empty(), Notification{NOTIFY_ENTRIES_ADDED, unsent.addedEntries, 0});
  if (reached) unsent.addedEntries.clear();
  reached = reached && send(unsent.stopped, Notification{NOTIFY_STOPPED, {}, 0});
  if (reached) unsent.stopped = false;
  reached = reached && send(minutes != minutesBefore, Notification{NOTIFY_MINUTES_LEFT, {}, minutes});
  if (reached) return true;
  bool kept = false;
  jukebox->WithQueueState([&](const CJukebox::QueueState& now) {
    std::lock_guard<std::mutex> data(dataMutex);
    kept = PutBack(std::move(unsent), minutesBefore, to, now.length);
  });
  return !kept;
}

bool CClientNotifier::Stopping() {
  std::lock_guard<std::mutex> lock(threadMutex);
  return stopping;
}

bool CClientNotifier::CutShort() {
  std::lock_guard<std::mutex> lock(threadMutex);
  return stopping || cutShort;
}

bool CClientNotifier::Push(const Owner& to, const Notification& notification) {
  // Only ever the address the owner connected from; a host name the client claims is not trusted.
  // The proof names that address and port, so no other client accepts what is sent there.
  const std::string address = to.address.substr(0, to.address.find(' '));
  if (address.empty()) return false;
  Socket socket;
  // Asked in short slices, so that ending the service or handing the client its queue need not
  // wait for an owner that does not answer.
  const int port = context.options.port + 1;
  if (!ConnectTcp(address, port, &socket, [this] { return CutShort(); })) return false;
  {
    std::lock_guard<std::mutex> lock(threadMutex);
    if (stopping || cutShort) return false;
    activeSocket = socket.Fd();
  }
  bool reached = false;
  bool acknowledged = false;
  try {
    const int32_t result = SendPushHandshake(socket.Fd(), LocalHostName(), to.password, jukebox->name);
    if (result == AUTH_WRONG_PASSWORD) {
      std::lock_guard<std::mutex> lock(dataMutex);
      // Once until a push gets through, not at every retry: the password the owner proved stays
      // wrong until it connects again. The receiver answers so as well when the proof names
      // another receiver than itself (address translation, a relay): both are possible.
      if (!std::exchange(refusalLogged, true))
        LogMessage("Error: the receiver at %s:%d refused a push of service %s (wrong password, or another "
                   "receiver than the one zubStation connected to)",
                   address.c_str(), port, Printable(jukebox->name).c_str());
    } else if (result != AUTH_WRONG_SERVICE) {
      {
        std::lock_guard<std::mutex> lock(threadMutex);
        if (!stopping && !cutShort) reached = delivering = true;
      }
      if (reached) {
        {
          std::lock_guard<std::mutex> lock(dataMutex);
          refusalLogged = false;
        }
        WireBuffer message;
        AppendNotification(message, notification);
        message.Send(socket.Fd());
        WireReader in(socket.Fd());
        ReceiveAck(in);
        acknowledged = true;
      }
    }
  } catch (const CSockException&) {
    // The owner went away or stopped answering; not logged, for an owner that is gone would add
    // a line at every retry.
  }
  std::lock_guard<std::mutex> lock(threadMutex);
  if (unacknowledged && !acknowledged) reached = false;
  activeSocket = -1;
  delivering = false;
  unacknowledged = false;
  pushEnded.notify_all();
  return reached;
}
