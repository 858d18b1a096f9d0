// The real zubStation pushing to the owner's address, where a peer without the password has
// taken the push port; it passes the handshake on to another zubPlayer's listener (the code
// zubPlayer runs) that has the same password and service name, and sends rows of its own after
// an AUTH_OK. The proof was meant for the owner only.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ServerTestClient.h"
#include "StandInLibrary.h"
#include "StationProcess.h"
#include "client/NotifyListener.h"
#include "protocol/Protocol.h"
#include "tests/client/FakeStation.h"
#include "tests/client/ReceivedPushes.h"
#include "tests/protocol/Loopback.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

const char* const kPassword = "household secret";
const char* const kService = "stream";

// Takes in zubStation's pushes at one address and passes their handshakes on to another port.
class PushRelay {
public:
  struct Attempt {
    int32_t result = -1;        // what the other zubPlayer answered the relayed proof
    bool forgedTaken = false;   // it acknowledged the forged rows
  };

  PushRelay(const std::string& address, int port, int passOnTo)
      : listener(ListenAt(address, port)), passOnTo(passOnTo) {
    thread = std::thread([this] {
      ServeUntilStopped(
          listener.socket, [this] { return Stopping(); },
          [this](Socket push) {
            const Attempt attempt = Relay(push);
            std::lock_guard<std::mutex> lock(mutex);
            attempts.push_back(attempt);
            changed.notify_all();
          });
    });
  }
  ~PushRelay() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    thread.join();
  }

  bool WaitForAttempt(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return !attempts.empty(); });
  }
  Attempt First() {
    std::lock_guard<std::mutex> lock(mutex);
    return attempts.front();
  }

private:
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }

  Attempt Relay(const Socket& push) const {
    Socket player;
    if (!ConnectTcp("127.0.0.1", passOnTo, &player)) throw CSockException(CSockException::FAILED);
    SendInt(player, ReceiveInt(push));  // header
    SendInt(player, ReceiveInt(push));  // version
    SendString(player, ReceiveString(push));
    SendInt(push, ReceiveInt(player));  // the other zubPlayer's challenge, for zubStation to answer
    SendString(player, ReceiveString(push));  // the proof
    SendString(player, ReceiveString(push));  // the service
    Attempt attempt;
    attempt.result = ReceiveInt(player);
    if (attempt.result == AUTH_OK) {
      const std::string rows = zubtest::Int(NOTIFY_ENTRIES_ADDED) + zubtest::Int(2) + zubtest::Str("forged-a.mp3") +
                               zubtest::Int(0) + zubtest::Str("forged-b.mp3") + zubtest::Int(1);
      SendAll(player, rows.data(), rows.size());
      attempt.forgedTaken = ReceiveInt(player) == 0;
    }
    return attempt;  // zubStation's push ends without a result
  }

  LoopbackListener listener;
  const int passOnTo;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Attempt> attempts;
  bool stopping = false;
  std::thread thread;
};

// The push listener of a zubPlayer, recording what it would show.
struct ListeningPlayer {
  explicit ListeningPlayer(int port) {
    settings.Port = port;
    settings.Password = kPassword;
    settings.Mountpoint = kService;
    CNotifyListener::Hooks hooks;
    hooks.settings = [this] { return settings; };
    received.Hook(hooks);
    listener = std::make_unique<CNotifyListener>(std::move(hooks));
  }
  CConnectionSettings settings;
  zubtest::Received received;
  std::unique_ptr<CNotifyListener> listener;
};

TEST(PushRelayEndToEndTest, APushPassedOnToAnotherPlayerIsRefusedAndTheOwnerStillGetsIt) {
  zubtest::TempFolder temp;
  const std::string databases = zubtest::MakeStandInLibrary(temp.Path(), 3);

  StationConfig config;
  config.port = zubtest::FreeLoopbackPort(true) - 1;  // its Port + 1 free for the pushes
  ASSERT_GT(config.port, 0);
  config.userPassword = kPassword;
  config.icecastPassword = "icecast secret";
  config.icecastPort = 1;  // nothing listens there; the pushes need no stream
  config.databaseFolder = databases;
  StationProcess station(temp.Path(), config);

  // Another zubPlayer with the same password and service name, listening on its own Port + 1.
  ListeningPlayer other(zubtest::FreeLoopbackPort() - 1);
  ASSERT_TRUE(zubtest::Eventually([&] { return other.listener->ListeningPort() == other.settings.Port + 1; }));
  std::optional<PushRelay> relay;
  relay.emplace("127.0.0.2", config.port + 1, other.settings.Port + 1);

  // The owner connects from 127.0.0.2; its auto fill makes zubStation push there.
  TestClient owner(config.port, "alpha", kPassword, kService);
  owner.source = "127.0.0.2";
  OpenRequest request;
  request.stream.StreamUrl = "http://127.0.0.1:1";
  owner.OpenService(request);
  owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));

  ASSERT_TRUE(relay->WaitForAttempt(20s)) << station.Log();
  const PushRelay::Attempt attempt = relay->First();
  EXPECT_EQ(attempt.result, AUTH_WRONG_PASSWORD);
  EXPECT_FALSE(attempt.forgedTaken);
  ASSERT_TRUE(zubtest::Eventually(
      [&] { return other.listener->Failures() > 0 || !other.received.All().entries.empty(); }));
  EXPECT_TRUE(other.received.All().entries.empty()) << "the forged rows were shown";

  // The owner's own zubPlayer listens again at its address: the push that did not get through
  // comes there, with the songs auto fill added.
  relay.reset();
  ListeningPlayer ownPlayer(config.port);
  ASSERT_TRUE(ownPlayer.received.WaitUntil([&] { return ownPlayer.received.merged.entries.size() == 2; }))
      << station.Log();
  for (const FileEntry& entry : ownPlayer.received.All().entries) EXPECT_EQ(entry.name.rfind("song", 0), 0u);
  EXPECT_EQ(ownPlayer.listener->Failures(), 0);
}

}  // namespace
