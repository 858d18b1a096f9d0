// The push listener and the playlist updater against pushes sent as zubStation's notifier sends
// them, on loopback.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/NotifyListener.h"
#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "tests/client/FakeStation.h"
#include "tests/client/ReceivedPushes.h"
#include "tests/support/FreePort.h"

namespace {

using namespace zubtest;
using namespace std::chrono_literals;

const char* const kPassword = "user secret";


class NotifyListenerTest : public ::testing::Test {
protected:
  void TearDown() override { SetWireTimeout(30s); }

  void Start(int port) {
    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      settings.Port = port;
      settings.Password = kPassword;
      settings.Mountpoint = "kitchen";
    }
    CNotifyListener::Hooks hooks;
    hooks.settings = [this] {
      std::lock_guard<std::mutex> lock(settingsMutex);
      ++settingsReads;
      return settings;
    };
    received.Hook(hooks);
    listener = std::make_unique<CNotifyListener>(std::move(hooks), 20ms);
  }
  void SetPort(int port) {
    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      settings.Port = port;
    }
    listener->CloseNotificationSocket();
  }
  // Waits until the listener listens on port.
  bool ListensOn(int port) {
    return Eventually([&] { return listener->ListeningPort() == port; });
  }
  int SettingsReads() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return settingsReads;
  }
  PushResult Push(const std::string& bytes, const std::string& password = kPassword,
                  const std::string& service = "kitchen", bool hangUp = false) {
    return PushTo(listener->ListeningPort(), password, service, bytes, hangUp);
  }

  std::mutex settingsMutex;
  CConnectionSettings settings;
  int settingsReads = 0;
  Received received;
  std::unique_ptr<CNotifyListener> listener;
};

TEST_F(NotifyListenerTest, PlaylistPushesReachTheUpdaterAndPlayerPushesTheOwner) {
  Start(FreeLoopbackPort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  EXPECT_EQ(Push(Int(NOTIFY_HEAD_REMOVED) + Int(2)).ack, 0);
  EXPECT_EQ(Push(Int(NOTIFY_ENTRIES_ADDED) + Int(2) + Str("a.mp3") + Int(7) + Str("b.mp3") + Int(9)).ack, 0);
  EXPECT_EQ(Push(Int(NOTIFY_STOPPED)).ack, 0);
  EXPECT_EQ(Push(Int(NOTIFY_MINUTES_LEFT) + Int(45)).ack, 0);
  EXPECT_EQ(Push(Int(NOTIFY_AUTO_FILL_OFF)).ack, 0);
  EXPECT_EQ(Push(Int(77)).ack, 0);  // unknown: acknowledged, ignored

  ASSERT_TRUE(received.WaitUntil([&] { return received.player.size() >= 3; }));
  ASSERT_TRUE(received.WaitUntil([&] {
    size_t n = 0;
    for (const PlaylistBatch& b : received.batches) n += b.entries.size();
    return n >= 2;
  }));
  const PlaylistBatch all = received.All();
  EXPECT_EQ(all.headRemovals, 2);
  EXPECT_EQ(all.entries, (std::vector<FileEntry>{{"a.mp3", 7}, {"b.mp3", 9}}));
  std::lock_guard<std::mutex> lock(received.mutex);
  ASSERT_EQ(received.player.size(), 3u);
  EXPECT_EQ(received.player[0].code, NOTIFY_STOPPED);
  EXPECT_EQ(received.player[1], (Notification{NOTIFY_MINUTES_LEFT, {}, 45}));
  EXPECT_EQ(received.player[2].code, NOTIFY_AUTO_FILL_OFF);
}

TEST(PlaylistUpdaterTest, OneDrainRemovesFromTheHeadFirstWhateverTheOrderOfArrival) {
  Received received;
  CPlaylistUpdater updater([&](PlaylistBatch b) { received.Batch(std::move(b)); },
                           std::chrono::hours(1));  // drained here, by hand
  const std::vector<PlaylistBatch>& batches = received.batches;
  updater.Push({"x.mp3", 1});
  updater.AddHeadRemovals(2);
  updater.Push({"y.mp3", 2});
  updater.AddHeadRemovals(-5);  // nonsense from the peer cancels nothing
  updater.Push({"z.mp3", 3});
  updater.Drain();
  updater.Drain();  // nothing pending: nothing handed on

  std::lock_guard<std::mutex> lock(received.mutex);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].headRemovals, 2);
  EXPECT_EQ(batches[0].entries, (std::vector<FileEntry>{{"x.mp3", 1}, {"y.mp3", 2}, {"z.mp3", 3}}));
}

// A synchronisation has taken the server's queue: what was pending and the batches drained
// before are in it already, while what comes after counts.
TEST(PlaylistUpdaterTest, ADiscardDropsWhatIsPendingAndStalesTheBatchesDrainedBefore) {
  Received received;
  CPlaylistUpdater updater([&](PlaylistBatch b) { received.Batch(std::move(b)); },
                           std::chrono::hours(1));  // drained here, by hand
  const std::vector<PlaylistBatch>& batches = received.batches;
  updater.AddHeadRemovals(1);
  updater.Drain();  // handed on, not yet applied
  updater.Push({"queued.mp3", 1});
  updater.Discard();
  updater.Drain();  // nothing left
  updater.Push({"after.mp3", 2});
  updater.Drain();

  std::lock_guard<std::mutex> lock(received.mutex);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_FALSE(updater.IsCurrent(batches[0]));
  EXPECT_TRUE(updater.IsCurrent(batches[1]));
  EXPECT_EQ(batches[1].headRemovals, 0);
  EXPECT_EQ(batches[1].entries, (std::vector<FileEntry>{{"after.mp3", 2}}));
}

// Each refused or broken push changes nothing.
TEST_F(NotifyListenerTest, RefusedOrIncompletePushesChangeNothing) {
  Start(FreeLoopbackPort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  const std::string entries = Int(NOTIFY_ENTRIES_ADDED) + Int(1) + Str("bad.mp3") + Int(1);
  struct Case {
    const char* name;
    std::string password, service, bytes;
    bool hangUp;
    int32_t result;
  } cases[] = {
      {"WrongPassword", "user secreT", "kitchen", entries, false, AUTH_WRONG_PASSWORD},
      {"LongerPassword", "user secret ", "kitchen", entries, false, AUTH_WRONG_PASSWORD},
      {"EmptyPassword", "", "kitchen", entries, false, AUTH_WRONG_PASSWORD},
      {"OtherService", kPassword, "Kitchen", entries, false, AUTH_WRONG_SERVICE},
      {"ClosedEarly", kPassword, "kitchen", Int(NOTIFY_ENTRIES_ADDED) + Int(3) + Str("bad.mp3") + Int(1), true,
       AUTH_OK},
      {"ClosedBeforeTheCount", kPassword, "kitchen", Int(NOTIFY_HEAD_REMOVED), true, AUTH_OK},
  };
  for (const Case& c : cases) {
    const PushResult pushed = Push(c.bytes, c.password, c.service, c.hangUp);
    EXPECT_EQ(pushed.result, c.result) << c.name;
    EXPECT_EQ(pushed.ack, -1) << c.name;
  }
  // A wrong header is refused without a result.
  {
    Socket socket;
    ASSERT_TRUE(ConnectTcp("127.0.0.1", listener->ListeningPort(), &socket));
    SendInt(socket, 12345);
    SendInt(socket, 1);
    int32_t answer = 0;
    EXPECT_THROW(ReceiveAll(socket, &answer, 4), CSockException);
  }
  // Every one of them has ended; pushes after them are the only ones that count.
  ASSERT_TRUE(Eventually([&] { return listener->Failures() == 7; })) << listener->Failures();
  EXPECT_EQ(Push(Int(NOTIFY_ENTRIES_ADDED) + Int(1) + Str("good.mp3") + Int(2)).ack, 0);
  EXPECT_EQ(Push(Int(NOTIFY_MINUTES_LEFT) + Int(5)).ack, 0);
  ASSERT_TRUE(received.WaitUntil([&] { return !received.player.empty() && !received.batches.empty(); }));
  EXPECT_EQ(received.All().entries, (std::vector<FileEntry>{{"good.mp3", 2}}));
  EXPECT_EQ(received.All().headRemovals, 0);
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.player.size(), 1u);
}

TEST_F(NotifyListenerTest, APortChangeListensOnTheNewPortAndATakenPortIsReportedOnce) {
  Start(FreeLoopbackPort() - 1);
  const int first = settings.Port + 1;
  ASSERT_TRUE(ListensOn(first));

  // Taken by another program: reported once, then quiet retries.
  Socket taken;
  ASSERT_TRUE(ListenTcp(0, &taken));
  SetPort(LocalPort(taken.Fd()) - 1);
  ASSERT_TRUE(received.WaitUntil([&] { return received.listenFailures == 1; }));
  // Each retry reads the settings again: two of them report nothing more.
  const int reads = SettingsReads();
  ASSERT_TRUE(Eventually([&] { return SettingsReads() >= reads + 2; }));
  {
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.listenFailures, 1);
  }
  EXPECT_EQ(listener->ListeningPort(), -1);
  Socket old;
  EXPECT_FALSE(ConnectTcp("127.0.0.1", first, &old));  // the old socket is gone

  // A free port again, and then back to the first one (bound again at once).
  const int second = FreeLoopbackPort();
  SetPort(second - 1);
  ASSERT_TRUE(ListensOn(second));
  EXPECT_EQ(PushTo(second, kPassword, "kitchen", Int(NOTIFY_STOPPED)).ack, 0);
  SetPort(first - 1);
  ASSERT_TRUE(ListensOn(first));
  EXPECT_EQ(PushTo(first, kPassword, "kitchen", Int(NOTIFY_STOPPED)).ack, 0);
  ASSERT_TRUE(received.WaitUntil([&] { return received.player.size() == 2; }));
}

TEST_F(NotifyListenerTest, APushIsJudgedByTheSettingsWhenItArrives) {
  Start(FreeLoopbackPort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));  // waiting with the old settings
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    settings.Mountpoint = "den";
    settings.Password = "new secret";
  }
  EXPECT_EQ(Push(Int(NOTIFY_STOPPED), "new secret", "den").ack, 0);
}

TEST_F(NotifyListenerTest, StoppingCutsShortAPushThatStalls) {
  SetWireTimeout(std::chrono::hours(1));
  Start(FreeLoopbackPort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  Socket stalled;
  ASSERT_TRUE(ConnectTcp("127.0.0.1", listener->ListeningPort(), &stalled));
  // Accepted, with no deadline left to end it: only the stop can.
  ASSERT_EQ(SendPushHandshake(stalled.Fd(), "station-host", kPassword, "kitchen"), AUTH_OK);
  SendInt(stalled, NOTIFY_ENTRIES_ADDED);  // and nothing more
  listener.reset();  // returns although the peer never finishes
  char byte;
  EXPECT_THROW(ReceiveAll(stalled, &byte, 1), CSockException);
}

// Strangers on the push port, sending their handshake a byte at a time (each byte would restart
// a wait of every step) or nothing at all, hold up neither the server's pushes nor each other;
// each is cut at the handshake's deadline.
TEST_F(NotifyListenerTest, StrangersThatTrickleOrIdleHoldUpNoPush) {
  Start(FreeLoopbackPort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  Socket trickling;
  ASSERT_TRUE(ConnectTcp("127.0.0.1", listener->ListeningPort(), &trickling));
  std::atomic<bool> cut{false};
  std::atomic<int> sent{0};
  std::thread trickle([&] {
    const std::string bytes = Int(AUTH_HEADER) + Int(PROTOCOL_VERSION) + Int(100) + std::string(100, 'x');
    for (int i = 0; i < 30; ++i) {
      // Readable means closed: no challenge comes before the whole host name.
      pollfd p{trickling.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 1000) > 0 || ::send(trickling.Fd(), &bytes[i], 1, MSG_NOSIGNAL) != 1) {
        cut = true;
        return;
      }
      ++sent;
    }
  });
  ASSERT_TRUE(Eventually([&] { return sent >= 1; }));
  EXPECT_EQ(Push(Int(NOTIFY_STOPPED)).ack, 0);
  EXPECT_FALSE(cut) << "the push was served only after the trickling stranger was cut";
  trickle.join();
  EXPECT_TRUE(cut) << "a stranger kept its handshake going for " << sent << " s";
  EXPECT_LT(sent, 30);

  // More idle strangers than handshakes are served at once: the oldest give way.
  std::vector<Socket> idle(CNotifyListener::MAX_HANDSHAKES + 4);
  for (Socket& s : idle) ASSERT_TRUE(ConnectTcp("127.0.0.1", listener->ListeningPort(), &s));
  EXPECT_EQ(Push(Int(NOTIFY_STOPPED)).ack, 0);
  ASSERT_TRUE(received.WaitUntil([&] { return received.player.size() == 2; }));
}

}  // namespace
