// The jukebox service on its own: auto fill, the sleep timer, the next song, and what it pushes.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "FakePlayer.h"
#include "ServerTestClient.h"
#include "protocol/Protocol.h"
#include "protocol/StreamSettings.h"
#include "station/server/Jukebox.h"
#include "station/server/ServerContext.h"

namespace {

using namespace std::chrono_literals;

// A database of n tagged files "song<i>.mp3" without folders, held in memory.
std::unique_ptr<CMp3DbFilter> MemoryDatabase(int n) {
  auto db = std::make_unique<CMp3DbFilter>("/nonexistent/memory.zubdb");
  for (int i = 0; i < n; ++i) {
    auto* tag = new Cmp3Tag("song" + std::to_string(i) + ".mp3", 1, 0, 0);
    tag->categories.SetSubMask(0, 1);
    auto* file = new Cmp3File(nullptr, 100);
    file->index = i;
    file->tag = tag;
    tag->file = file;
    db->files->Add(file);
    db->tags->Insert(tag);
  }
  db->ApplyFilter(false);
  return db;
}

ServerOptions OptionsFor(const PushListener& pushes) {
  ServerOptions options;
  options.port = pushes.ServerPort();
  return options;
}

int SumOf(const std::vector<PushListener::Notification>& received, int32_t code) {
  int sum = 0;
  for (const auto& n : received)
    if (n.code == code) sum += code == NOTIFY_ENTRIES_ADDED ? static_cast<int>(n.ints.size()) : n.ints[0];
  return sum;
}

// The playlist of an owner that started empty, after it applied what it received in order.
std::vector<int32_t> Replay(const std::vector<PushListener::Notification>& received) {
  std::deque<int32_t> rows;
  for (const auto& n : received) {
    if (n.code == NOTIFY_HEAD_REMOVED)
      for (int i = 0; i < n.ints[0] && !rows.empty(); ++i) rows.pop_front();
    if (n.code == NOTIFY_ENTRIES_ADDED) rows.insert(rows.end(), n.ints.begin(), n.ints.end());
  }
  return std::vector<int32_t>(rows.begin(), rows.end());
}

// Shortens every wait of the wire's steps, the server's too (it runs in this process).
class WireTimeoutForTest {
public:
  explicit WireTimeoutForTest(std::chrono::milliseconds timeout) : previous(WireTimeout()) { SetWireTimeout(timeout); }
  ~WireTimeoutForTest() { SetWireTimeout(previous); }

private:
  std::chrono::milliseconds previous;
};

class JukeboxTest : public ::testing::Test {
protected:
  void SetUp() override {
    context.now = [this] { return now.load(); };
    context.powerOff = [this] { ++powerOffs; };
    context.powerOffDelayMs = 0;
    context.makePlayer = FakePlayerFactory(&player);
    jukebox = std::make_unique<CJukebox>(context, "mount", "127.0.0.1 ", "testhost", "secret");
    jukebox->UseDatabase(MemoryDatabase(5));
    jukebox->CreatePlayer(CStreamSettings());
  }

  FakePlayer& Player() { return *player; }

  std::vector<int32_t> Queue() {
    std::vector<int32_t> ids;
    for (const FileEntry& entry : jukebox->CopyQueue()) ids.push_back(entry.id);
    return ids;
  }

  // As the client's commands set them; the last one fills the queue.
  void SetAutoFill(int threshold, bool repeat, bool random) {
    jukebox->SetShuffle(random);
    jukebox->SetRepeat(repeat);
    jukebox->SetAutoFillWord(AUTO_FILL_FLAG | static_cast<uint32_t>(threshold));
  }

  void StartTimer(int mode, int minutes) {
    jukebox->SetTimerMinutes(minutes);
    jukebox->SetTimerMode(mode);  // starts at `now`
  }

  PushListener pushes{"secret", "mount"};
  std::atomic<int64_t> now{1700000000};
  std::atomic<int> powerOffs{0};
  ServerContext context{OptionsFor(pushes)};
  std::atomic<FakePlayer*> player{nullptr};
  std::unique_ptr<CJukebox> jukebox;
};

TEST_F(JukeboxTest, InOrderFillStopsAtTheEndOfTheViewAndEachSongEndPlaysTheNextHead) {
  SetAutoFill(3, false, false);
  EXPECT_TRUE(jukebox->AutoFill());
  EXPECT_EQ(Queue(), (std::vector<int32_t>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) Player().FinishSong();
  EXPECT_EQ(Queue(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(Player().Played(), (std::vector<std::string>{"song1.mp3", "song2.mp3", "song3.mp3"}));

  // The owner learns of three finished songs and five added entries, removals before additions.
  ASSERT_TRUE(pushes.WaitFor(
      [](const auto& r) { return SumOf(r, NOTIFY_HEAD_REMOVED) == 3 && SumOf(r, NOTIFY_ENTRIES_ADDED) == 5; },
      5s));
  std::vector<int32_t> added;
  std::vector<std::string> names;
  for (const auto& n : pushes.Received()) {
    if (n.code != NOTIFY_ENTRIES_ADDED) continue;
    added.insert(added.end(), n.ints.begin(), n.ints.end());
    names.insert(names.end(), n.names.begin(), n.names.end());
  }
  EXPECT_EQ(added, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(names.front(), "song0.mp3");
}

TEST(JukeboxQueueBound, AutoFillNeverPassesTheQueuesBound) {
  PushListener pushes{"secret", "mount"};
  ServerOptions options = OptionsFor(pushes);
  options.maxQueueLength = 4;
  ServerContext context(options);
  context.makePlayer = FakePlayerFactory();
  CJukebox jukebox(context, "mount", "127.0.0.1 ", "testhost", "secret");
  jukebox.UseDatabase(MemoryDatabase(5));
  jukebox.Enqueue({0});
  jukebox.SetRepeat(true);
  jukebox.SetAutoFillWord(AUTO_FILL_FLAG | 8);
  EXPECT_EQ(jukebox.CopyQueue().size(), 4u);
  jukebox.SetShuffle(true);
  jukebox.AutoFill();
  EXPECT_EQ(jukebox.CopyQueue().size(), 4u);
}

TEST_F(JukeboxTest, RepeatStartsTheViewAgainAndRandomStaysInsideIt) {
  SetAutoFill(3, true, false);
  jukebox->AutoFill();
  for (int i = 0; i < 3; ++i) Player().FinishSong();
  EXPECT_EQ(Queue(), (std::vector<int32_t>{3, 4, 0}));

  SetAutoFill(200, false, true);
  jukebox->AutoFill();
  const std::vector<int32_t> queue = Queue();
  ASSERT_EQ(queue.size(), 200u);
  for (int32_t id : queue) EXPECT_TRUE(id >= 0 && id < 5) << id;
}

TEST_F(JukeboxTest, StopTimerStopsThePlayerAtTheFirstFillAfterItRanOut) {
  jukebox->Enqueue({0, 1, 2});
  ASSERT_TRUE(jukebox->PlayNext());
  StartTimer(TIMER_STOP, 1);
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return SumOf(r, NOTIFY_MINUTES_LEFT) == 1; }, 5s));

  now += 59;
  EXPECT_TRUE(jukebox->AutoFill());
  EXPECT_EQ(Player().GetState(), PLAYER_PLAYING);
  now += 1;
  EXPECT_FALSE(jukebox->AutoFill());
  EXPECT_EQ(Player().GetState(), PLAYER_STOPPED);
  EXPECT_EQ(jukebox->GetMinutesLeft(), NO_TIMER_MINUTES);
  EXPECT_EQ(powerOffs, 0);

  ASSERT_TRUE(pushes.WaitFor(
      [](const auto& r) {
        return !r.empty() && r.back().code == NOTIFY_MINUTES_LEFT && r.back().ints[0] == NO_TIMER_MINUTES;
      },
      5s));
  bool stopped = false;
  for (const auto& n : pushes.Received()) stopped |= n.code == NOTIFY_STOPPED;
  EXPECT_TRUE(stopped);
}

TEST_F(JukeboxTest, ShutdownTimerPowersOffWhenTheLastSongLeavesTheQueue) {
  jukebox->Enqueue({0});
  ASSERT_TRUE(jukebox->PlayNext());
  StartTimer(TIMER_SHUTDOWN, 45);
  Player().FinishSong();
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Player().GetState(), PLAYER_STOPPED);
  EXPECT_EQ(powerOffs, 1);
  EXPECT_EQ(jukebox->GetMinutesLeft(), NO_TIMER_MINUTES);
}

TEST_F(JukeboxTest, EmptyQueueStopsAndANumberNamingNoFileIsNeverPlayed) {
  EXPECT_FALSE(jukebox->PlayNext());
  EXPECT_EQ(Player().stops, 1);
  ASSERT_TRUE(pushes.WaitFor(
      [](const auto& r) { return !r.empty() && r[0].code == NOTIFY_STOPPED; }, 5s));

  // A reload may leave numbers beyond the database in the queue: they are dropped, not played.
  jukebox->UseDatabase(MemoryDatabase(9));
  jukebox->Enqueue({7, 8, 2});
  jukebox->UseDatabase(MemoryDatabase(5));
  EXPECT_TRUE(jukebox->PlayNext());
  EXPECT_EQ(Player().Played(), (std::vector<std::string>{"song2.mp3"}));
  EXPECT_EQ(Queue(), (std::vector<int32_t>{2}));
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return SumOf(r, NOTIFY_HEAD_REMOVED) == 2; }, 5s));
}

TEST_F(JukeboxTest, PushesGoOnlyToAnOwnerThatProvesItsPassword) {
  PushListener other("another password", "mount");
  ServerOptions options;
  options.port = other.ServerPort();
  ServerContext otherContext(options);
  otherContext.makePlayer = FakePlayerFactory();
  CJukebox service(otherContext, "mount", "127.0.0.1 ", "testhost", "secret");
  service.UseDatabase(MemoryDatabase(2));
  service.CreatePlayer(CStreamSettings());
  EXPECT_FALSE(service.PlayNext());  // an empty queue: a stop to push
  ASSERT_TRUE(other.WaitForRefused(1, 5s));
  EXPECT_TRUE(other.Received().empty());
}

// Pushes that reach nothing of the owner (it refuses their handshakes) wait for a later pass and
// come once it answers, in order; what piled up meanwhile stays within the queue and shows it as
// it is.
TEST_F(JukeboxTest, PushesThatReachNothingOfTheOwnerComeOnceItAnswersShowingTheQueue) {
  pushes.SetPassword("not yet");  // the owner proved "secret"
  SetAutoFill(2, true, false);
  ASSERT_TRUE(pushes.WaitForRefused(1, 30s));
  for (int i = 0; i < 7; ++i) Player().FinishSong();
  const std::vector<int32_t> queue = Queue();
  ASSERT_EQ(queue.size(), 2u);
  ASSERT_TRUE(pushes.WaitForRefused(2, 30s)) << "not tried again";
  EXPECT_TRUE(pushes.Received().empty());

  pushes.SetPassword("secret");
  ASSERT_TRUE(pushes.WaitFor([&](const auto& r) { return Replay(r) == queue; }, 30s));
  EXPECT_EQ(SumOf(pushes.Received(), NOTIFY_ENTRIES_ADDED), 2) << "more entries than the queue holds";
}

// A push the owner may hold already (past its handshake) is never sent twice, and the whole
// queue goes to the owner only once such a push is done: here the owner never acknowledges it,
// and the push ends, closing its connection, before the queue is copied.
TEST_F(JukeboxTest, TheQueueGoesOutOnlyOnceAPushTheOwnerMayHoldIsDone) {
  const WireTimeoutForTest patience(1s);
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool copied = false;
  std::string first;
  // Readable: the server closed the push's connection.
  auto ended = [](int fd, int timeout) {
    pollfd sender{fd, POLLIN, 0};
    return ::poll(&sender, 1, timeout) > 0;
  };
  pushes.Hold({nullptr, [&](int fd) {
                 std::unique_lock<std::mutex> lock(mutex);
                 holding = true;
                 changed.notify_all();
                 while (first.empty()) {
                   lock.unlock();
                   const bool closed = ended(fd, 10);
                   lock.lock();
                   // Seen together, the connection's state tells: it closes before the copy starts
                   // when the copy waits for the push.
                   if (closed || copied) first = closed || ended(fd, 0) ? "the push ended" : "the queue was copied";
                 }
                 changed.notify_all();
               }});
  SetAutoFill(2, false, false);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return holding; }));
  }
  pushes.Hold({});
  std::thread sync([&] {
    const std::unique_lock<std::mutex> command = jukebox->LockCommands();
    const std::vector<FileEntry> queue = jukebox->CopyQueueForClient();
    std::lock_guard<std::mutex> lock(mutex);
    copied = true;
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return !first.empty(); }));
    EXPECT_EQ(first, "the push ended");
  }
  sync.join();
  const auto received = pushes.Received();
  ASSERT_EQ(received.size(), 1u) << "sent twice";
  EXPECT_EQ(received[0].ints, (std::vector<int32_t>{0, 1}));
}

// A client gone for good (it released the service, or another took it over) is not pushed to
// again: a push to it that did not get through is dropped, and only later changes reach the
// address of the last owner.
// A later change gets through, and nothing that was not told before comes with it.
void ExpectTheTimerAloneToArrive(CJukebox& service, PushListener& pushes) {
  service.SetTimerMinutes(30);
  service.SetTimerMode(TIMER_STOP);
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return !r.empty(); }, 30s));
  const auto received = pushes.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, NOTIFY_MINUTES_LEFT);
}

TEST(JukeboxOwnerTest, PushesToAnOwnerThatIsGoneAreNotTriedAgain) {
  const struct {
    const char* name;
    std::function<void(CClientNotifier&)> leave;
  } cases[] = {
      {"released", [](CClientNotifier& n) { n.Release(); }},
      {"taken over", [](CClientNotifier& n) {
         n.Release();
         n.Claim("another", "127.0.0.1 ", "secret");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PushListener pushes("not yet", "mount");
    ServerContext context(OptionsFor(pushes));
    context.makePlayer = FakePlayerFactory();
    CJukebox service(context, "mount", "127.0.0.1 ", "owner", "secret");
    service.UseDatabase(MemoryDatabase(3));
    PushListener::Gate gate;
    pushes.Hold({gate.Step(), nullptr});
    service.SetAutoFillWord(AUTO_FILL_FLAG | 2);  // entries to push; their handshake is held
    {
      const bool held = gate.WaitHeld(30s);
      if (!held) gate.Release();
      ASSERT_TRUE(held);
    }
    c.leave(*service.notifier);
    pushes.Hold({});
    gate.Release();  // and the handshake is refused
    ASSERT_TRUE(pushes.WaitForRefused(1, 30s));
    pushes.SetPassword("secret");
    ExpectTheTimerAloneToArrive(service, pushes);
  }
}

// A stop on its way to a receiver that never acknowledges it (whoever took the owner's push port)
// holds the owner's Play up only for the options' short wait. Cut short, it counts as not told:
// the Play overtook it, so it is not told after it; later changes get through.
TEST(JukeboxOwnerTest, AStopNeverAcknowledgedHoldsThePlayUpBrieflyAndIsNotToldAfterIt) {
  PushListener pushes("secret", "mount");
  ServerOptions options = OptionsFor(pushes);
  options.pushAcknowledgementWait = 300ms;
  ServerContext context(options);
  context.makePlayer = FakePlayerFactory();
  CJukebox service(context, "mount", "127.0.0.1 ", "owner", "secret");
  service.UseDatabase(MemoryDatabase(3));
  service.CreatePlayer(CStreamSettings());
  pushes.Squat(true);
  service.PlayNext();  // the queue is empty: the player stops, which is pushed
  ASSERT_TRUE(pushes.WaitForSquatted(1, 30s));

  service.Enqueue({1});
  const auto started = std::chrono::steady_clock::now();
  {
    const std::unique_lock<std::mutex> command = service.LockCommands();
    service.SetPlayerStatus(PLAYER_PLAYING);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  pushes.Squat(false);
  ExpectTheTimerAloneToArrive(service, pushes);
}

TEST(JukeboxOwnerTest, AnOwnerThatNeverAnswersStallsNeitherSongEndsNorCommandsNorTheEnd) {
  // The owner's port accepts connections (the kernel does) but nobody ever answers on it.
  Socket silent;
  ASSERT_TRUE(ListenTcp(0, &silent));
  ServerOptions options;
  options.port = LocalPort(silent.Fd()) - 1;
  ServerContext context(options);
  std::atomic<FakePlayer*> made{nullptr};
  context.makePlayer = FakePlayerFactory(&made);
  auto jukebox = std::make_unique<CJukebox>(context, "mount", "127.0.0.1 ", "owner", "pw");
  jukebox->UseDatabase(MemoryDatabase(3));
  jukebox->SetRepeat(true);
  jukebox->SetAutoFillWord(AUTO_FILL_FLAG | 2);
  jukebox->CreatePlayer(CStreamSettings());
  jukebox->AutoFill();  // entries to push: the push now waits on the silent owner
  jukebox->PlayNext();
  pollfd pushing{silent.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&pushing, 1, 20000), 1);  // its connection waits to be taken

  const auto started = std::chrono::steady_clock::now();
  FakePlayer& player = *made;
  for (int i = 0; i < 20; ++i) {
    player.FinishSong();  // as the streaming thread: queue and pending data
    const std::unique_lock<std::mutex> command = jukebox->LockCommands();  // a command
    jukebox->GetMinutesLeft();
  }
  // Held up by the push, each would wait for the owner's answer: 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(player.Played().size(), 21u);

  const auto ending = std::chrono::steady_clock::now();
  jukebox.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 10s);
}

}  // namespace
