// The real zubStation pushing to a peer that knows no password and sits at the owner's push
// port: it turns each push into a command of its own, hands the command's challenge to the push
// and the push's proof to the command. zubStation must see through it.
#include <gtest/gtest.h>

#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ServerTestClient.h"
#include "StandInLibrary.h"
#include "StationProcess.h"
#include "protocol/Protocol.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

class ProofRelay {
public:
  // What zubStation said to one relayed proof.
  struct Attempt {
    int32_t result = -1;
    bool answeredMore = false;  // anything after the result: the command ran
  };

  // command: the code the relay sends as its own; ownerHost: the host name the owner gave (a
  // user of the owner's machine knows it).
  ProofRelay(int32_t command, std::string ownerHost) : command(command), ownerHost(std::move(ownerHost)) {
    if (zubtest::ListenOnFreeLoopbackPort(&listener, true)) port = LocalPort(listener.Fd());
    if (!listener) throw std::runtime_error("no free port pair");
    thread = std::thread(&ProofRelay::Run, this);
  }
  ~ProofRelay() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    listener.Shutdown();
    thread.join();
  }
  int ServerPort() const { return port - 1; }

  bool WaitForAttempts(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return attempts.size() >= count; });
  }
  std::vector<Attempt> Attempts() {
    std::lock_guard<std::mutex> lock(mutex);
    return attempts;
  }

private:
  void Run() {
    ServeUntilStopped(
        listener,
        [this] {
          std::lock_guard<std::mutex> lock(mutex);
          return stopping;
        },
        [this](Socket push) {
          const Attempt attempt = Relay(push);
          std::lock_guard<std::mutex> lock(mutex);
          attempts.push_back(attempt);
          changed.notify_all();
        });
  }

  Attempt Relay(const Socket& push) const {
    Socket station;
    if (!ConnectTcp("127.0.0.1", ServerPort(), &station)) throw CSockException(CSockException::FAILED);
    SendInt(station, AUTH_HEADER);
    SendInt(station, PROTOCOL_VERSION);
    SendString(station, ownerHost);
    SendInt(station, command);
    const int32_t challenge = ReceiveInt(station);

    // zubStation's push opens; the command's challenge goes back as this side's own.
    if (ReceiveInt(push) != AUTH_HEADER || ReceiveInt(push) != PROTOCOL_VERSION)
      throw CSockException(CSockException::FAILED);
    ReceiveString(push);
    SendInt(push, challenge);
    const std::string proof = ReceiveString(push);
    const std::string service = ReceiveString(push);

    SendString(station, proof);
    SendString(station, service);
    Attempt attempt;
    attempt.result = ReceiveInt(station);
    attempt.answeredMore = !TestClient::ClosedByPeer(station);
    return attempt;  // the push ends without a result
  }

  const int32_t command;
  const std::string ownerHost;
  Socket listener;
  int port = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Attempt> attempts;
  bool stopping = false;
  std::thread thread;
};

TEST(ProofRelayTest, APushProofOpensNoCommand) {
  const struct {
    const char* name;
    const char* adminPassword;
    const char* ownerPassword;
    int32_t command;
  } cases[] = {
      {"owner on the user password, reading the queue", "", "user secret", CMD_GET_PLAYLIST},
      {"owner on the admin password, listing the services", "admin secret", "admin secret", CMD_LIST_SERVICES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zubtest::TempFolder temp;
    const std::string databases = zubtest::MakeStandInLibrary(temp.Path(), 3);

    ProofRelay relay(c.command, "alpha");
    StationConfig config;
    config.userPassword = "user secret";
    config.adminPassword = c.adminPassword;
    config.icecastPassword = "icecast secret";
    config.icecastPort = 1;  // nothing listens there; no command here needs the stream
    config.databaseFolder = databases;
    config.port = relay.ServerPort();
    StationProcess station(temp.Path(), config);

    // The owner's auto fill makes zubStation push the added songs to the owner's push port.
    TestClient owner(relay.ServerPort(), "alpha", c.ownerPassword, "mount");
    OpenRequest request;
    request.stream.StreamUrl = "http://127.0.0.1:1";
    owner.OpenService(request);
    owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));

    ASSERT_TRUE(relay.WaitForAttempts(1, 20s));
    for (const ProofRelay::Attempt& attempt : relay.Attempts()) {
      EXPECT_EQ(attempt.result, AUTH_WRONG_PASSWORD);
      EXPECT_FALSE(attempt.answeredMore);
    }
    EXPECT_EQ(owner.GetPlaylist().size(), 2u) << "the owner itself is served as before";
  }
}

}  // namespace
