#pragma once
// The client's side of the push channel: a thread that listens on Port + 1 and serves each
// connection from the server (one notification each, the handshake with the roles reversed) on a
// thread of its own, handing what it says on: playlist changes to the updater's queue,
// everything else to the owner. A notification counts only when it was received whole; anything
// refused or cut short changes nothing. A peer has a few seconds for its whole handshake, and a
// slow one holds up no other connection.
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "client/ConnectionSettings.h"
#include "client/PlaylistUpdater.h"
#include "client/SocketDeadlines.h"
#include "platform/WakeEvent.h"
#include "protocol/Notifications.h"
#include "protocol/Wire.h"

class CNotifyListener {
public:
  // Called on the listener's threads; each must hand its work over and not wait for it.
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

  // As zubStation gives its clients: the whole handshake, however slowly its bytes come.
  static constexpr std::chrono::seconds HANDSHAKE_TIMEOUT{5};
  // Handshakes served at once; one more cuts the oldest.
  static constexpr size_t MAX_HANDSHAKES = 16;

  // Starts the updater, then the listener thread.
  explicit CNotifyListener(Hooks hooks, std::chrono::milliseconds updatePeriod = std::chrono::milliseconds(100));
  // Ends every thread (an accept, a handshake or a receive in progress is cut short); nothing
  // is handed over after it returns.
  ~CNotifyListener();
  CNotifyListener(const CNotifyListener&) = delete;
  CNotifyListener& operator=(const CNotifyListener&) = delete;

  // The Port setting changed: the listening socket is closed and the listener listens on the
  // new Port + 1. Any thread; the listener thread is the one that closes the socket.
  void CloseNotificationSocket();
  // The port listened on, -1 while there is none.
  int ListeningPort() const { return listening.load(); }
  // Connections that ended without a whole notification: refused, cut short or broken.
  int Failures() const { return failures.load(); }
  // A synchronisation took the server's queue, which holds what was pushed before: drops what
  // is pending and makes every batch handed over before stale.
  void DiscardPending() { updater->Discard(); }
  // False for a batch handed over before the last DiscardPending: it must not be applied.
  bool IsCurrent(const PlaylistBatch& batch) { return updater->IsCurrent(batch); }

private:
  // A thread serving one accepted connection.
  struct Worker {
    std::thread thread;
    int fd = -1;  // until the connection closes, under workersMutex
    bool done = false;
  };

  void Run();
  // Makes sure the socket listens on Port + 1; false while it cannot.
  bool Listen();
  // Starts a worker for the connection, unless stopping.
  void Start(Socket connection);
  // The receiving side of the handshake with the Password and Mountpoint of that moment, then
  // the notification. Runs on the worker's own thread.
  void Serve(Worker& worker, Socket connection);
  void Receive(int fd);
  // Joins the workers that are done (all of them when all is set).
  void Join(bool all);
  // Waits up to timeout for a wake-up; false when stopping.
  bool Pause(std::chrono::milliseconds timeout);
  bool Stopping();

  Hooks hooks;
  std::unique_ptr<CPlaylistUpdater> updater;
  SocketDeadlines handshakes{MAX_HANDSHAKES};

  // Owned by the listener thread.
  int listenPort = -1;
  Socket listenSocket;
  std::atomic<int> listening{-1};
  std::atomic<int> failures{0};

  WakeEvent wakeUp;  // wakes the listener from accept or its pause
  std::atomic<bool> reopen{false};
  std::mutex workersMutex;
  bool stopping = false;       // under workersMutex
  std::list<Worker> workers;   // under workersMutex
  std::thread thread;
};
