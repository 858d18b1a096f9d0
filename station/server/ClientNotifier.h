#pragma once
// The push channel of one service: changes the owner did not cause itself are collected here and
// sent every 100 ms, one connection per notification, to the owner's address on Port + 1.
// A pass copies what it sends under the locks and talks to the network with no lock held, so an
// unreachable owner never stalls the stream or the service's commands.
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

  // One pass over the pending changes.
  void Notify();
  // Drops the pending head removals and added entries (the client has just read the whole queue).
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
  void ThreadMain();
  bool Stopping();
  // One notification: connect, handshake, code and data, acknowledgement. False when it failed.
  bool Push(const Owner& owner, const Notification& notification);
  // True while nothing has cleared the pending data since the pass took its copy.
  bool StillCurrent(uint64_t generation);

  CJukebox* jukebox;
  ServerContext& context;

  std::mutex dataMutex;
  // Under dataMutex: the owner and the pending changes.
  Owner owner;
  bool stopped = false;
  int headRemoved = 0;
  int lastMinutes;
  std::vector<PendingEntry> addedEntries;
  uint64_t generation = 0;  // counts ClearPending calls

  std::mutex threadMutex;
  std::condition_variable wake;
  bool stopping = false;
  int activeSocket = -1;  // the push on the wire, so that stopping can cut it short
  std::thread thread;
};
