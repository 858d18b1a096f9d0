#pragma once
// A scripted stand-in for zubStation on a free loopback port, and its pushes to a client. It answers the handshake as the
// server does: it checks the header and version, sends a challenge, checks the password proof
// (AUTH_WRONG_PASSWORD when it fails) and, when scripted, refuses the service as owned by
// another host (AUTH_WRONG_SERVICE and the owner's name). After AUTH_OK it sends the scripted
// reply bytes and records everything the client sends until the client closes.
//
//   FakeStation station("secret");
//   station.Script({FakeStation::Answer::Reply(Int(0))});   // the next connection's answer
//   ... client code ...
//   auto received = station.WaitFor(1);       // the connections served so far
//   EXPECT_EQ(received[0].command, CMD_RESTART_SERVICE);
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Protocol.h"
#include "protocol/Wire.h"

namespace zubtest {

// Wire bytes written out by hand in tests, independent of the code under test.
std::string Int(int32_t value);
std::string Str(const std::string& text);

// The other direction, as zubStation's notifier pushes: connects to port (the client's Port + 1),
// runs the push handshake with password and service and, after AUTH_OK, sends bytes (the
// notification) and reads the acknowledgement. With hangUp it closes right after the bytes.
struct PushResult {
  bool connected = false;
  int32_t result = -1;  // the handshake's answer; -1 when none came
  int32_t ack = -1;     // the acknowledgement; -1 when none came
};
PushResult PushTo(int port, const std::string& password, const std::string& service, const std::string& bytes,
                  bool hangUp = false);

class FakeStation {
public:
  struct Answer {
    std::string owner;  // not empty: refuse the service as owned by this host
    std::string reply;  // bytes sent after AUTH_OK
    bool hangUp = false;  // close the connection right after AUTH_OK, before the reply
    bool gone = false;    // the service does not exist (the server was restarted)
    std::function<void()> hold;  // runs before the result is sent, the client waiting for it

    static Answer Reply(std::string bytes) {
      Answer a;
      a.reply = std::move(bytes);
      return a;
    }
    static Answer OwnedBy(std::string host) {
      Answer a;
      a.owner = std::move(host);
      return a;
    }
    static Answer HangUp() {
      Answer a;
      a.hangUp = true;
      return a;
    }
    // As zubStation answers a command for a service it does not have: AUTH_WRONG_SERVICE and
    // an empty owner host.
    static Answer Gone() {
      Answer a;
      a.gone = true;
      return a;
    }
    static Answer Held(std::function<void()> hold) {
      Answer a;
      a.hold = std::move(hold);
      return a;
    }
  };
  struct Connection {
    std::string host;     // the client's host name
    int32_t command = -1;
    std::string service;
    int32_t result = -1;  // what was answered
    std::string bytes;    // what the client sent after the handshake
  };

  explicit FakeStation(std::string password);
  ~FakeStation();
  FakeStation(const FakeStation&) = delete;
  FakeStation& operator=(const FakeStation&) = delete;

  int Port() const { return port; }
  // Answers for the next connections, in order; beyond them every connection gets AUTH_OK
  // and no reply.
  void Script(std::vector<Answer> answers);
  // Waits until count connections have been served (closed); returns all served so far.
  std::vector<Connection> WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::vector<Connection> Served();
  // Waits until every connection made so far has been served: none is waiting to be accepted
  // and none is being served.
  void WaitIdle();

private:
  void Run();
  void Serve(Socket socket);

  std::string password;
  Socket listener;
  int port = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Answer> script;
  std::vector<Connection> served;
  bool stopping = false;
  bool busy = false;  // between seeing a connection and recording it
  std::thread thread;
};

}  // namespace zubtest
