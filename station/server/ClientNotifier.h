#pragma once
// The push channel of one service: changes the owner did not cause itself are collected here and
// sent every 100 ms, one connection per notification, to the owner's address on Port + 1.
// A pass takes what it sends out under the locks and talks to the network without the command
// and data locks, so an unreachable owner never stalls the stream or the service's commands.
// A push that reached nothing of the client (no connection, or a handshake that failed) goes back
// to the pending changes and is sent again, in order, by a later pass; so does one that a command
// cut short for want of its acknowledgement (see HoldPushes). Any other that got past the
// handshake is not sent twice. The queue's changes are all sent, in order; of the player's
// state and the minutes left only what holds when a pass begins: a stop that a later Play
// overtook is not sent.
// The pass holds its own lock (pushMutex) throughout, and whoever hands the client the whole
// queue, or changes the player's state, takes it first (HoldPushes): so no push of a change the
// client was just sent, nor of a state older than the new one, can follow.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/Notifications.h"
#include "protocol/Wire.h"

class CJukebox;
class ServerContext;

// An entry auto fill appended, not yet pushed: the file's tag name and number.
using PendingEntry = FileEntry;

class CClientNotifier {
public:
  CClientNotifier(CJukebox* jukebox, ServerContext& context, const std::string& ownerAddress,
                  const std::string& ownerHost, const std::string& ownerPassword);
  ~CClientNotifier();
  CClientNotifier(const CClientNotifier&) = delete;
  CClientNotifier& operator=(const CClientNotifier&) = delete;

  // One pass over the pending changes; false when some that did not get through wait for the next.
  bool Notify();
  // The client is about to be sent the whole queue, or the player's state is about to change:
  // a push on its way that has not yet reached the client is cut short (its changes stay
  // pending, to be cleared or told as they then are), one that may have reached it is waited
  // for, at most the options' pushAcknowledgementWait: unacknowledged by then, it is cut short
  // too, as a push that failed. No other starts while the lock is held. Taken with the command
  // lock held and before the queue lock.
  std::unique_lock<std::mutex> HoldPushes();
  // Drops the pending head removals and added entries (the client has just read the whole queue).
  // With HoldPushes held.
  void ClearPending();

  // Ownership, under dataMutex.
  struct Owner {
    std::string host;      // empty: released
    std::string address;   // "%d.%d.%d.%d "
    std::string password;  // the password the owner proved
  };
  Owner GetOwner();
  // A client connects: it takes a released service over, or, as its owner, has its address and
  // password recorded again. Returns the owner's host when another host owns the service.
  std::optional<std::string> Claim(const std::string& host, const std::string& address,
                                   const std::string& password);
  void Release();

  // What the service changed without its owner, to be pushed (the queue lock may be held).
  void AddEntry(const PendingEntry& entry);
  void CountHeadRemoved();
  void MarkStopped();

private:
  // What waits to be pushed: head removals come before the added entries.
  struct Pending {
    int headRemoved = 0;
    std::vector<PendingEntry> addedEntries;
    bool stopped = false;
  };

  void ThreadMain();
  bool Stopping();
  bool CutShort();
  // One notification: connect, handshake, code and data, acknowledgement. False when nothing of
  // it reached the client, or HoldPushes cut it short unacknowledged (it may be sent again);
  // otherwise true once it got past the handshake, whether or not the acknowledgement came.
  bool Push(const Owner& owner, const Notification& notification);
  // Under dataMutex, with the queue's length: what was not pushed goes back before what came
  // meanwhile, and the minutes left to what the client knows, unless the owner pushed to is gone.
  // False when nothing was kept.
  bool PutBack(Pending unsent, int minutesBefore, const Owner& to, size_t queueLength);
  // Under dataMutex: added entries beyond the queue's length are no longer all in it, and the
  // oldest of them left it through the head removals that wait with them. They go together, so
  // that what waits stays within the queue's bound and shows the queue as it is.
  void Fold(size_t queueLength);

  CJukebox* jukebox;
  ServerContext& context;

  std::mutex dataMutex;
  // Under dataMutex: the owner and the pending changes.
  Owner owner;
  Pending pending;
  int lastMinutes;
  bool refusalLogged = false;  // a wrong password is logged once until a push gets through

  // Held for a whole pass, after the command lock, and by HoldPushes.
  std::mutex pushMutex;

  std::mutex threadMutex;
  std::condition_variable wake;
  bool stopping = false;
  bool cutShort = false;   // HoldPushes waits: a push that has not reached the client ends
  int activeSocket = -1;   // the push on the wire, so that stopping can cut it short
  bool delivering = false; // past the handshake: the client may have it
  bool unacknowledged = false;  // HoldPushes waited in vain for its acknowledgement and cut it
  std::condition_variable pushEnded;  // the push on the wire ended
  std::thread thread;
};
