// The push listener and the playlist updater against pushes sent as zubStation's notifier sends
// them, on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "client/NotifyListener.h"
#include "protocol/Protocol.h"
#include "tests/client/FakeStation.h"

namespace {

using namespace zubtest;
using namespace std::chrono_literals;

const char* const kPassword = "user secret";

// A port nobody listens on just now.
int FreePort() {
  Socket probe;
  EXPECT_TRUE(ListenTcp(0, &probe));
  return LocalPort(probe.Fd());
}

// What the listener handed over, as the window would receive it.
class Received {
public:
  void Batch(PlaylistBatch batch) {
    std::lock_guard<std::mutex> lock(mutex);
    batches.push_back(std::move(batch));
    changed.notify_all();
  }
  void Player(const Notification& n) {
    std::lock_guard<std::mutex> lock(mutex);
    player.push_back(n);
    changed.notify_all();
  }
  void CannotListen() {
    std::lock_guard<std::mutex> lock(mutex);
    ++listenFailures;
    changed.notify_all();
  }
  // Waits until pred holds (under the lock) or a few seconds passed.
  bool WaitUntil(const std::function<bool()>& pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 5s, pred);
  }
  // Every batch so far, merged in order.
  PlaylistBatch All() {
    std::lock_guard<std::mutex> lock(mutex);
    PlaylistBatch all;
    for (const PlaylistBatch& b : batches) {
      all.headRemovals += b.headRemovals;
      all.entries.insert(all.entries.end(), b.entries.begin(), b.entries.end());
    }
    return all;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<PlaylistBatch> batches;
  std::vector<Notification> player;
  int listenFailures = 0;
};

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
      return settings;
    };
    hooks.playlistBatch = [this](PlaylistBatch b) { received.Batch(std::move(b)); };
    hooks.playerChange = [this](const Notification& n) { received.Player(n); };
    hooks.cannotListen = [this] { received.CannotListen(); };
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
    for (int i = 0; i < 500 && listener->ListeningPort() != port; ++i) std::this_thread::sleep_for(10ms);
    return listener->ListeningPort() == port;
  }
  PushResult Push(const std::string& bytes, const std::string& password = kPassword,
                  const std::string& service = "kitchen", bool hangUp = false) {
    return PushTo(listener->ListeningPort(), password, service, bytes, hangUp);
  }

  std::mutex settingsMutex;
  CConnectionSettings settings;
  Received received;
  std::unique_ptr<CNotifyListener> listener;
};

TEST_F(NotifyListenerTest, PlaylistPushesReachTheUpdaterAndPlayerPushesTheOwner) {
  Start(FreePort() - 1);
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
  std::vector<PlaylistBatch> batches;
  std::mutex mutex;
  CPlaylistUpdater updater(
      [&](PlaylistBatch b) {
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(std::move(b));
      },
      std::chrono::hours(1));  // drained here, by hand
  updater.Push({"x.mp3", 1});
  updater.AddHeadRemovals(2);
  updater.Push({"y.mp3", 2});
  updater.AddHeadRemovals(-5);  // nonsense from the peer cancels nothing
  updater.Push({"z.mp3", 3});
  updater.Drain();
  updater.Drain();  // nothing pending: nothing handed on

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].headRemovals, 2);
  EXPECT_EQ(batches[0].entries, (std::vector<FileEntry>{{"x.mp3", 1}, {"y.mp3", 2}, {"z.mp3", 3}}));
}

// A synchronisation has taken the server's queue: what was pending and the batches drained
// before are in it already, while what comes after counts.
TEST(PlaylistUpdaterTest, ADiscardDropsWhatIsPendingAndStalesTheBatchesDrainedBefore) {
  std::vector<PlaylistBatch> batches;
  std::mutex mutex;
  CPlaylistUpdater updater(
      [&](PlaylistBatch b) {
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(std::move(b));
      },
      std::chrono::hours(1));  // drained here, by hand
  updater.AddHeadRemovals(1);
  updater.Drain();  // handed on, not yet applied
  updater.Push({"queued.mp3", 1});
  updater.Discard();
  updater.Drain();  // nothing left
  updater.Push({"after.mp3", 2});
  updater.Drain();

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_FALSE(updater.IsCurrent(batches[0]));
  EXPECT_TRUE(updater.IsCurrent(batches[1]));
  EXPECT_EQ(batches[1].headRemovals, 0);
  EXPECT_EQ(batches[1].entries, (std::vector<FileEntry>{{"after.mp3", 2}}));
}

// Each refused or broken push changes nothing; the listener accepts again after its pause.
TEST_F(NotifyListenerTest, RefusedOrIncompletePushesChangeNothing) {
  Start(FreePort() - 1);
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
  EXPECT_EQ(Push(Int(NOTIFY_MINUTES_LEFT) + Int(5)).ack, 0);
  ASSERT_TRUE(received.WaitUntil([&] { return !received.player.empty(); }));
  std::this_thread::sleep_for(100ms);  // a few drains
  EXPECT_EQ(received.All().entries.size(), 0u);
  EXPECT_EQ(received.All().headRemovals, 0);
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.player.size(), 1u);
}

TEST_F(NotifyListenerTest, APortChangeListensOnTheNewPortAndATakenPortIsReportedOnce) {
  Start(FreePort() - 1);
  const int first = settings.Port + 1;
  ASSERT_TRUE(ListensOn(first));

  // Taken by another program: reported once, then quiet retries.
  Socket taken;
  ASSERT_TRUE(ListenTcp(0, &taken));
  SetPort(LocalPort(taken.Fd()) - 1);
  ASSERT_TRUE(received.WaitUntil([&] { return received.listenFailures == 1; }));
  std::this_thread::sleep_for(2500ms);
  {
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.listenFailures, 1);
  }
  EXPECT_EQ(listener->ListeningPort(), -1);
  Socket old;
  EXPECT_FALSE(ConnectTcp("127.0.0.1", first, &old));  // the old socket is gone

  // A free port again, and then back to the first one (bound again at once).
  const int second = FreePort();
  SetPort(second - 1);
  ASSERT_TRUE(ListensOn(second));
  EXPECT_EQ(PushTo(second, kPassword, "kitchen", Int(NOTIFY_STOPPED)).ack, 0);
  SetPort(first - 1);
  ASSERT_TRUE(ListensOn(first));
  EXPECT_EQ(PushTo(first, kPassword, "kitchen", Int(NOTIFY_STOPPED)).ack, 0);
  ASSERT_TRUE(received.WaitUntil([&] { return received.player.size() == 2; }));
}

TEST_F(NotifyListenerTest, APushIsJudgedByTheSettingsWhenItArrives) {
  Start(FreePort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  std::this_thread::sleep_for(50ms);  // waiting in accept with the old settings
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    settings.Mountpoint = "den";
    settings.Password = "new secret";
  }
  EXPECT_EQ(Push(Int(NOTIFY_STOPPED), "new secret", "den").ack, 0);
}

TEST_F(NotifyListenerTest, StoppingCutsShortAPushThatStalls) {
  SetWireTimeout(std::chrono::hours(1));
  Start(FreePort() - 1);
  ASSERT_TRUE(ListensOn(settings.Port + 1));
  Socket stalled;
  ASSERT_TRUE(ConnectTcp("127.0.0.1", listener->ListeningPort(), &stalled));
  SendInt(stalled, AUTH_HEADER);  // and nothing more
  std::this_thread::sleep_for(100ms);
  listener.reset();  // returns although the peer never finishes
  char byte;
  EXPECT_THROW(ReceiveAll(stalled, &byte, 1), CSockException);
}

}  // namespace
