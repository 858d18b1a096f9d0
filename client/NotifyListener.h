#pragma once
// The client's side of the push channel: a thread that listens on Port + 1, accepts one
// notification per connection from the server (the handshake with the roles reversed), and hands
// what it says on: playlist changes to the updater's queue, everything else to the owner. A
// notification counts only when it was received whole; anything refused or cut short changes
// nothing, and the listener pauses a second before it accepts again.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "client/ConnectionSettings.h"
#include "client/PlaylistUpdater.h"
#include "platform/WakeEvent.h"
#include "protocol/Notifications.h"
#include "protocol/Wire.h"

class CNotifyListener {
public:
  // Called on the listener or updater thread; each must hand its work over and not wait for it.
  struct Hooks {
    // A copy of the connection settings (Port, Password and Mountpoint are used), taken under
    // the owner's lock.
    std::function<CConnectionSettings()> settings;
    // A batch of playlist changes, every period.
    CPlaylistUpdater::Apply playlistBatch;
    // NOTIFY_STOPPED, NOTIFY_MINUTES_LEFT and NOTIFY_AUTO_FILL_OFF.
    std::function<void(const Notification&)> playerChange;
    // Port + 1 cannot be listened on; called once per Port.
    std::function<void()> cannotListen;
  };

  // Starts the updater, then the listener thread.
  explicit CNotifyListener(Hooks hooks, std::chrono::milliseconds updatePeriod = std::chrono::milliseconds(100));
  // Ends both threads (an accept or a receive in progress is cut short); nothing is handed over
  // after it returns.
  ~CNotifyListener();
  CNotifyListener(const CNotifyListener&) = delete;
  CNotifyListener& operator=(const CNotifyListener&) = delete;

  // The Port setting changed: the listening socket is closed and the listener listens on the
  // new Port + 1. Any thread; the listener thread is the one that closes the socket.
  void CloseNotificationSocket();
  // The port listened on, -1 while there is none.
  int ListeningPort() const { return listening.load(); }
  // A synchronisation took the server's queue, which holds what was pushed before: drops what
  // is pending and makes every batch handed over before stale.
  void DiscardPending() { updater->Discard(); }
  // False for a batch handed over before the last DiscardPending: it must not be applied.
  bool IsCurrent(const PlaylistBatch& batch) { return updater->IsCurrent(batch); }

private:
  void Run();
  // Makes sure the socket listens on Port + 1, accepts one connection and runs the receiving
  // side of the handshake with the Password and Mountpoint of that moment. Returns the accepted
  // connection, or an empty socket when woken. Throws when it cannot listen or accept, or the
  // handshake is refused.
  Socket AcceptServerCallback();
  void Receive(Socket& connection);
  // The connection a stop must cut short (-1: none).
  void SetActive(int fd);
  // Waits up to timeout for a wake-up; false when stopping.
  bool Pause(std::chrono::milliseconds timeout);

  Hooks hooks;
  std::unique_ptr<CPlaylistUpdater> updater;

  // Owned by the listener thread.
  int listenPort = -1;
  Socket listenSocket;
  std::atomic<int> listening{-1};

  WakeEvent wakeUp;  // wakes the listener from accept or its pause
  std::atomic<bool> reopen{false};
  std::mutex activeMutex;
  bool stopping = false;  // under activeMutex
  int activeFd = -1;      // under activeMutex
  std::thread thread;
};
