#pragma once
// A client of zubStation's protocol for tests and benchmarks: one connection per command, as
// zubPlayer does, and a listener that receives the server's pushes on Port + 1.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/Wire.h"

using Entry = FileEntry;

// What OpenService sends: the service part (after the server's 0) and the preset index.
struct OpenRequest : ServiceRequest {
  OpenRequest() { database = "demo"; }
  int32_t presetIndex = -1;
};

struct OpenReply : ServiceState {
  int32_t hadPlayer = -1;
};

// A connection to 127.0.0.1:port made from the loopback address source ("127.0.0.2" and so on),
// as from another machine; throws std::runtime_error when it fails.
Socket ConnectFrom(const std::string& source, int port);

class TestClient {
public:
  TestClient(int port, std::string host, std::string password, std::string service)
      : port(port), host(std::move(host)), password(std::move(password)),
        service(std::move(service)) {}

  // One connection with the handshake done. result is the server's result code (-1 when the
  // connection closed before one came); owner is filled after AUTH_WRONG_SERVICE.
  struct Connection {
    Socket socket;
    int32_t result = -1;
    std::string owner;
  };
  Connection Connect(int32_t code) const;
  // The same, throwing std::runtime_error unless the result is AUTH_OK.
  Socket Command(int32_t code) const;

  OpenReply OpenService(const OpenRequest& request) const;
  std::vector<Entry> GetFileList() const;
  std::vector<Entry> GetPlaylist() const;
  std::vector<Entry> ApplyFilter(int32_t presetIndex, const std::string& wildcard) const;
  void Add(const std::vector<int32_t>& ids) const;
  void Delete(const std::vector<int32_t>& positions) const;
  void Move(const std::vector<int32_t>& removals,
            const std::vector<std::pair<int32_t, int32_t>>& inserts) const;
  void SetInt(int32_t code, int32_t value) const;  // codes 7 to 12
  void Simple(int32_t code) const;                 // codes 13, 14: nothing sent or replied
  int32_t Restart() const;
  std::vector<ServiceRecord> ListServices() const;
  int32_t Terminate(int32_t k) const;

  // True when the server closed the connection without sending anything more.
  static bool ClosedByPeer(const Socket& socket);

  int port;
  std::string host;
  std::string password;
  std::string service;
  std::string source;  // the address the connections come from; empty: the system's choice
};

// Changes how long this process waits for each step of the server's answers, for its lifetime.
class WireTimeoutForTest {
public:
  explicit WireTimeoutForTest(std::chrono::milliseconds timeout) : previous(WireTimeout()) {
    SetWireTimeout(timeout);
  }
  ~WireTimeoutForTest() { SetWireTimeout(previous); }
  WireTimeoutForTest(const WireTimeoutForTest&) = delete;
  WireTimeoutForTest& operator=(const WireTimeoutForTest&) = delete;

private:
  std::chrono::milliseconds previous;
};

// Receives the pushes of one service, as zubPlayer's listener does.
// Accepts connections on listener and hands each to serve, one at a time, until stopped()
// turns true (asked every 50 ms); a serve that fails on the wire ends only its connection.
void ServeUntilStopped(const Socket& listener, const std::function<bool()>& stopped,
                       const std::function<void(Socket)>& serve);

class PushListener {
public:
  struct Notification {
    int32_t code;
    std::vector<int32_t> ints;  // head count, minutes, or the ids of added entries
    std::vector<std::string> names;
  };

  // Listens on a free port whose predecessor is free too: the server's port. An empty service
  // accepts pushes of every service.
  PushListener(std::string password, std::string service);
  ~PushListener();
  int ServerPort() const { return port - 1; }

  // The password pushes must prove from now on.
  void SetPassword(std::string password);
  // While squatting, the listener acts as whoever took the push port first would: it answers
  // every handshake with AUTH_OK, proof or not, and then never acknowledges; it keeps the
  // connection until the server closes it, and records nothing. WaitForSquatted tells once count
  // pushes have been held so.
  void Squat(bool squatting);
  bool WaitForSquatted(int count, std::chrono::milliseconds timeout);
  // What the listener's thread runs, given the connection's descriptor, to hold a push at one of
  // its steps: after accepting it, before answering its handshake (the sender waits for the
  // challenge); and after recording its notification, before acknowledging it.
  struct Holds {
    std::function<void(int)> accepted;
    std::function<void(int)> received;
  };
  void Hold(Holds holds);

  // A hold that keeps the push at its step until Release: Step() goes into Holds, and
  // WaitHeld tells once a push is held there.
  class Gate {
  public:
    std::function<void(int)> Step();
    bool WaitHeld(std::chrono::milliseconds timeout);
    void Release();

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
  };

  // Waits until pred holds for the notifications received so far.
  bool WaitFor(const std::function<bool(const std::vector<Notification>&)>& pred,
               std::chrono::milliseconds timeout);
  std::vector<Notification> Received();
  int Refused();  // handshakes refused (wrong password or service)
  bool WaitForRefused(int count, std::chrono::milliseconds timeout);

private:
  void Run();
  void ServeAsSquatter(const Socket& s);

  std::string password;  // under mutex
  std::string service;
  bool squatting = false;  // under mutex
  int squatted = 0;        // under mutex
  Holds holds;  // under mutex
  Socket listener;
  int port = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Notification> received;
  int refused = 0;
  bool stopping = false;
  std::thread thread;
};

