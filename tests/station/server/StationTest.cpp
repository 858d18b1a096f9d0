// The protocol server end to end: the real zubStation program with temporary settings, a client
// over loopback, and a listener for the pushes on Port + 1. No Icecast here: the stream players
// of these services cannot connect, which none of these commands needs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "ServerTestClient.h"
#include "StandInLibrary.h"
#include "StationProcess.h"
#include "core/Player.h"
#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "tools/DemoDatabase.h"
#include "tests/support/FreePort.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const char* const kUser = "user secret";
const char* const kAdmin = "admin secret";

std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  return names;
}

std::vector<int32_t> Ids(const std::vector<Entry>& entries) {
  std::vector<int32_t> ids;
  for (const Entry& e : entries) ids.push_back(e.id);
  return ids;
}

class StationTest : public ::testing::Test {
protected:
  // Six files song0.mp3 .. song5.mp3: "Best" holds 0, 2, 4 and "Rock" holds 0, 3.
  void SetUp() override {
    zubtest::MakeStandInLibrary(temp.Path(), 6);
  }

  void Start(const std::string& admin = "", int port = 0, int icecastPort = 1) {
    StationConfig config;
    config.userPassword = kUser;
    config.adminPassword = admin;
    config.icecastPassword = "icecast secret";
    config.icecastPort = icecastPort;  // by default nothing listens there
    config.databaseFolder = databases;
    config.port = port != 0 ? port : pushes.ServerPort();
    station = std::make_unique<StationProcess>(temp.Path(), config);
  }

  TestClient Client(const std::string& host = "alpha", const std::string& password = kUser,
                    const std::string& service = "mount") {
    return TestClient(pushes.ServerPort(), host, password, service);
  }

  static OpenRequest Request(int32_t preset = -1) {
    OpenRequest request;
    request.database = "demo";
    request.presetIndex = preset;
    request.stream.StreamUrl = "http://127.0.0.1:1";  // nothing listens there
    return request;
  }

  zubtest::TempFolder temp;
  const std::string music = temp.Path() + "/music";
  const std::string databases = temp.Path() + "/db";
  PushListener pushes{kUser, "mount"};
  std::unique_ptr<StationProcess> station;
};

TEST_F(StationTest, OpenServiceSendsTheWholeStateAndBuildsThePlayerOnlyOnce) {
  Start();
  TestClient client = Client();
  // A preset index beyond the last selects the last preset ("Rock").
  const OpenReply first = client.OpenService(Request(7));
  EXPECT_EQ(first.hadPlayer, 0);
  EXPECT_EQ(Names(first.files), (std::vector<std::string>{"song0.mp3", "song3.mp3"}));
  EXPECT_EQ(Ids(first.files), (std::vector<int32_t>{0, 3}));
  EXPECT_TRUE(first.queue.empty());
  ASSERT_EQ(first.presets.size(), 2u);
  EXPECT_EQ(first.presets[0], (PresetEntry{"Best", "*"}));
  EXPECT_EQ(first.presets[1], (PresetEntry{"Rock", "*"}));
  EXPECT_EQ(first.selectedPreset, 1);
  EXPECT_EQ(first.total, 2 + 0 + 2);
  EXPECT_EQ(first.playerState, 0);
  EXPECT_EQ(first.autoFillWord, 10);
  EXPECT_EQ(first.random, 0);
  EXPECT_EQ(first.repeat, 0);
  EXPECT_EQ(first.timerMinutes, 45);
  EXPECT_EQ(first.minutesLeft, NO_TIMER_MINUTES);

  client.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
  client.SetInt(CMD_SET_SHUFFLE, 1);
  const OpenReply second = client.OpenService(Request(0));
  EXPECT_EQ(second.hadPlayer, 1);
  EXPECT_EQ(Names(second.files), (std::vector<std::string>{"song0.mp3", "song2.mp3", "song4.mp3"}));
  EXPECT_EQ(second.queue.size(), 2u);  // auto fill topped the queue up to 2
  EXPECT_EQ(second.selectedPreset, 0);
  EXPECT_EQ(static_cast<uint32_t>(second.autoFillWord), AUTO_FILL_FLAG | 2);
  EXPECT_EQ(second.random, 1);
}

TEST_F(StationTest, FilterByPresetAndByWildcard) {
  Start();
  TestClient client = Client();
  client.OpenService(Request());
  EXPECT_EQ(Ids(client.ApplyFilter(0, "*")), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(Ids(client.ApplyFilter(1, "SONG0*")), (std::vector<int32_t>{0}));
  EXPECT_EQ(Ids(client.GetFileList()), (std::vector<int32_t>{0}));
  // Without a preset the categories and ratings do not count, only the wildcard.
  EXPECT_EQ(Ids(client.ApplyFilter(-1, "*")), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Names(client.ApplyFilter(-1, "*3.MP3")), std::vector<std::string>{"song3.mp3"});
  EXPECT_EQ(Names(client.ApplyFilter(-1, "song?.mp3")).size(), 6u);
  // The preset kept the wildcard it was given.
  EXPECT_EQ(client.OpenService(Request(1)).presets[1].wildcard, "SONG0*");
}

TEST_F(StationTest, QueueEditsKeepTheQueueIntactAndDropNumbersNamingNoFile) {
  Start();
  TestClient client = Client();
  client.OpenService(Request());
  client.Add({1, 99, -3, 2, 4, 3});
  EXPECT_EQ(Ids(client.GetPlaylist()), (std::vector<int32_t>{1, 2, 4, 3}));
  // Positions count in the queue as the earlier removals left it; unknown ones are ignored.
  client.Delete({3, 0, 17, -1});
  EXPECT_EQ(Ids(client.GetPlaylist()), (std::vector<int32_t>{2, 4}));
  // Inserts beyond the end (or negative) append; a number naming no file is dropped.
  client.Move({1}, {{0, 5}, {9, 1}, {-2, 3}, {1, 1000}, {1, 0}});
  const std::vector<Entry> queue = client.GetPlaylist();
  EXPECT_EQ(Ids(queue), (std::vector<int32_t>{5, 0, 2, 1, 3}));
  EXPECT_EQ(queue[0].name, "song5.mp3");
}

TEST_F(StationTest, CommandsThatWouldPassTheQueuesBoundApplyNothingAndAreLogged) {
  Start();
  TestClient client = Client("alpha", kUser, "bound\nwarning 108 Forged");
  client.OpenService(Request());
  std::vector<int32_t> ids;
  for (int i = 0; i < MAX_QUEUE_LENGTH - 1; ++i) ids.push_back(i % 6);
  client.Add(ids);
  ASSERT_EQ(client.GetPlaylist().size(), static_cast<size_t>(MAX_QUEUE_LENGTH - 1));

  struct Case {
    const char* what;
    std::function<void()> command;
    size_t length;  // of the queue afterwards
  } cases[] = {
      {"two more", [&] { client.Add({1, 2}); }, MAX_QUEUE_LENGTH - 1},
      // A number naming no file is not added, so this one fits.
      {"one more and a stray", [&] { client.Add({1, 99}); }, MAX_QUEUE_LENGTH},
      {"one more", [&] { client.Add({1}); }, MAX_QUEUE_LENGTH},
      // One out, two in: its removal is not applied either.
      {"a growing move", [&] { client.Move({0}, {{0, 3}, {1, 4}}); }, MAX_QUEUE_LENGTH},
      {"a move of the same length", [&] { client.Move({0}, {{0, 5}}); }, MAX_QUEUE_LENGTH},
      {"a list longer than any queue", [&] { client.Add(std::vector<int32_t>(MAX_QUEUE_LENGTH + 1, 1)); },
       MAX_QUEUE_LENGTH},
      // Positions no queue can hold: not one of them is removed.
      {"a deletion longer than any queue", [&] { client.Delete(std::vector<int32_t>(MAX_QUEUE_LENGTH + 1, 0)); },
       MAX_QUEUE_LENGTH},
      {"a move longer than any queue", [&] { client.Move(std::vector<int32_t>(MAX_QUEUE_LENGTH + 1, 0), {}); },
       MAX_QUEUE_LENGTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.command();
    } catch (const CSockException&) {
      // The server may close before it has read the whole list.
    }
    EXPECT_EQ(client.GetPlaylist().size(), c.length);
  }
  const std::vector<Entry> queue = client.GetPlaylist();
  EXPECT_EQ(queue.front().id, 5);  // only the move that fits moved anything
  EXPECT_EQ(queue.back().id, 1);
  const std::string refusal = "Error: service bound\\x0awarning 108 Forged refused ";
  const std::string bound = " that would make its play queue longer than 10000 entries; nothing "
                            "of it was applied";
  const std::string positions = " naming 10001 entries, where a play queue holds at most 10000; nothing of it was "
                                "applied";
  EXPECT_TRUE(station->WaitForLog(refusal + "an addition" + bound + "\n" + "warning 108 " +
                                      refusal + "a move" + bound + "\n" + "warning 108 " +
                                      refusal + "an addition" + bound + "\n" + "warning 108 " +
                                      refusal + "a deletion" + positions + "\n" + "warning 108 " +
                                      refusal + "a move" + positions + "\n",
                                  5s))
      << station->Log();
}

// How zubStation logs the refusal of its pushes to service "mount" by the receiver at 127.0.0.1
// and the port.
std::string PushRefusedLine(int port) {
  return "Error: the receiver at 127.0.0.1:" + std::to_string(port) +
         " refused a push of service mount (wrong password, or another receiver than the one "
         "zubStation connected to)";
}

// A push that reached nothing of the owner (its listener refuses the password for a while) is
// tried again by later passes, logged once, and sent once the owner takes it; only once.
TEST_F(StationTest, APushThatReachedNothingOfTheOwnerIsSentAgainOnce) {
  Start();
  TestClient owner = Client();
  owner.OpenService(Request());
  pushes.SetPassword("not yet");
  owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
  ASSERT_TRUE(pushes.WaitForRefused(3, 30s)) << station->Log();
  pushes.SetPassword(kUser);
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return !r.empty(); }, 30s)) << station->Log();
  owner.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP);  // pushed after whatever came before it
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return r.back().code == NOTIFY_MINUTES_LEFT; }, 30s));
  const auto received = pushes.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].code, NOTIFY_ENTRIES_ADDED);
  EXPECT_EQ(received[0].ints, Ids(owner.GetPlaylist()));
  const std::string log = station->Log();
  const std::string refused = PushRefusedLine(pushes.ServerPort() + 1);
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_EQ(log.find(refused), log.rfind(refused)) << "logged at every try\n" << log;
}

// The owner asks for the queue while the push of entries in it is on its way, its handshake not
// yet answered. That push is cut short and its entries go with the queue that holds them: no push
// of them follows it, only those of later changes.
TEST_F(StationTest, NoPushOfAChangeFollowsTheQueueThatHoldsIt) {
  Start();
  TestClient owner = Client();
  owner.OpenService(Request());
  PushListener::Gate gate;
  pushes.Hold({gate.Step(), nullptr});
  owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
  const bool held = gate.WaitHeld(30s);
  pushes.Hold({});
  std::vector<Entry> queue;
  if (held) queue = owner.GetPlaylist();
  gate.Release();
  ASSERT_TRUE(held) << station->Log();
  EXPECT_EQ(queue.size(), 2u);

  owner.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP);  // a later change: it is pushed after the rest
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return !r.empty() && r.back().code == NOTIFY_MINUTES_LEFT; }, 60s))
      << station->Log();
  for (const auto& n : pushes.Received()) EXPECT_NE(n.code, NOTIFY_ENTRIES_ADDED) << "pushed after the queue";
}

// Whoever took the owner's push port first (another user of the owner's machine, a forwarded
// port) answers each push's handshake as a receiver would, knowing no password, and then never
// acknowledges. The owner's commands that wait for a push on its way give it a short while only:
// it is cut short, and sent again, in order, once a receiver that behaves listens there.
TEST_F(StationTest, APushNeverAcknowledgedHoldsUpTheOwnersCommandsOnlyBriefly) {
  Start();
  TestClient owner = Client();
  owner.OpenService(Request());
  pushes.Squat(true);
  owner.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP);  // its minutes left wait to be pushed
  const WireTimeoutForTest patience(10s);        // held up for the push, a command fails
  const struct {
    const char* what;
    std::function<void()> before;
    std::function<void()> command;
  } cases[] = {
      {"a queue read", nullptr, [&] { owner.GetPlaylist(); }},
      {"an open", nullptr, [&] { owner.OpenService(Request()); }},
      // Songs to push as well, ahead of the minutes: no queue read drops them from here on.
      {"Play", [&] { owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2)); },
       [&] { owner.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PLAYING); }},
      {"Pause", nullptr, [&] { owner.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_PAUSED); }},
      {"Stop", nullptr, [&] { owner.SetInt(CMD_SET_PLAYER_STATUS, PLAYER_STOPPED); }},
  };
  int held = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    ASSERT_TRUE(pushes.WaitForSquatted(++held, 30s)) << station->Log();  // a push waits for its acknowledgement
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(c.command());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }

  pushes.Squat(false);
  ASSERT_TRUE(pushes.WaitFor([](const auto& r) { return !r.empty() && r.back().code == NOTIFY_MINUTES_LEFT; }, 30s))
      << station->Log();
  const auto received = pushes.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].code, NOTIFY_ENTRIES_ADDED);
  EXPECT_EQ(received[0].ints, Ids(owner.GetPlaylist()));
  EXPECT_EQ(received[1].ints, std::vector<int32_t>{45});
}

// Waits until count of the sockets have been closed by the server.
bool WaitUntilClosed(std::vector<Socket>& sockets, size_t count, std::chrono::milliseconds timeout) {
  std::vector<bool> closed(sockets.size(), false);
  size_t seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (seen < count) {
    std::vector<pollfd> open;
    std::vector<size_t> which;
    for (size_t i = 0; i < sockets.size(); ++i) {
      if (closed[i]) continue;
      open.push_back(pollfd{sockets[i].Fd(), POLLIN, 0});
      which.push_back(i);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (open.empty() || left.count() <= 0) return false;
    if (::poll(open.data(), open.size(), static_cast<int>(left.count())) <= 0) continue;
    for (size_t k = 0; k < open.size(); ++k) {
      if (open[k].revents == 0) continue;
      char byte;
      if (::recv(open[k].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
        closed[which[k]] = true;
        ++seen;
      }
    }
  }
  return true;
}

// The sum of the counts in the log's lines about commands given up.
int CommandsGivenUp(const std::string& log) {
  const std::string line = "Error: service mount is busy with another command: ";
  int total = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
    total += std::atoi(log.c_str() + at + line.size());
  return total;
}

// The service is held up in one command (its file list waits for the owner's acknowledgement)
// while the owner sends forty more: those that cannot wait are given up, and the log counts every
// one of them, not only the first, by the time the service or zubStation has ended.
TEST_F(StationTest, EveryCommandGivenUpWhileTheServiceIsBusyIsCounted) {
  struct Case {
    const char* what;
    std::function<void(TestClient&)> end;
  } cases[] = {
      {"the service ends", [](TestClient& owner) { EXPECT_EQ(owner.Restart(), 0); }},
      {"zubStation stops", [this](TestClient&) { EXPECT_EQ(station->Stop(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    station.reset();
    Start();
    const size_t logged = station->Log().size();
    TestClient owner = Client();
    owner.OpenService(Request());
    Socket list = owner.Command(CMD_GET_FILE_LIST);
    WireReader in(list.Fd());
    ASSERT_EQ(ReceiveFileList(in).size(), 6u);  // the server waits for the acknowledgement now

    constexpr int kSent = 40;
    std::vector<Socket> additions;
    for (int i = 0; i < kSent; ++i) {
      Socket add = owner.Command(CMD_ADD_TO_PLAYLIST);
      SendIntList(add.Fd(), {1});
      additions.push_back(std::move(add));
    }
    // All but the 16 let wait are given up at once.
    ASSERT_TRUE(WaitUntilClosed(additions, kSent - 16, 20s)) << station->Log();
    SendAck(list.Fd());
    ASSERT_TRUE(WaitUntilClosed(additions, kSent, 30s)) << station->Log();
    const int givenUp = kSent - static_cast<int>(owner.GetPlaylist().size());
    EXPECT_GE(givenUp, kSent - 16);

    c.end(owner);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (CommandsGivenUp(station->Log().substr(logged)) < givenUp && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(CommandsGivenUp(station->Log().substr(logged)), givenUp) << station->Log();
  }
}

// A service whose database could not be loaded again keeps its player; a command that needs the
// database is refused, with a line in the log.
TEST_F(StationTest, ACommandRefusedForWantOfADatabaseIsLogged) {
  Start();
  TestClient client = Client();
  client.OpenService(Request());
  std::filesystem::remove(databases + "/demo.zubdb");
  client.Simple(CMD_UPDATE_DATABASE);
  ASSERT_TRUE(station->WaitForLog("Error reading database " + databases + "/demo.zubdb", 5s)) << station->Log();
  try {
    client.Add({1});
  } catch (const CSockException&) {
    // The server may close before it has read the list.
  }
  EXPECT_TRUE(station->WaitForLog("Error: service mount refused command 4: the service has no database", 5s))
      << station->Log();
}

TEST_F(StationTest, OwnerReleasesAndASecondHostTakesOver) {
  Start();
  TestClient alpha = Client("alpha");
  TestClient beta = Client("beta");
  alpha.OpenService(Request());

  TestClient::Connection refused = beta.Connect(CMD_GET_FILE_LIST);
  EXPECT_EQ(refused.result, AUTH_WRONG_SERVICE);
  EXPECT_EQ(refused.owner, "alpha");

  alpha.Simple(CMD_RELEASE_SERVICE);
  EXPECT_EQ(beta.GetFileList().size(), 6u);
  const std::vector<ServiceRecord> records = alpha.ListServices();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ownerHost, "beta");
  EXPECT_EQ(records[0].ownerAddress, "127.0.0.1 ");
  EXPECT_EQ(alpha.Connect(CMD_GET_FILE_LIST).result, AUTH_WRONG_SERVICE);
}

TEST_F(StationTest, CommandsToAServiceThatIsGoneSaySoAndARestartOfItDeletesNothing) {
  Start();
  TestClient client = Client();
  client.OpenService(Request());
  client.Add({1, 2});
  // zubStation restarts: the service the client still shows is gone.
  station.reset();
  Start();
  const int32_t codes[] = {CMD_GET_FILE_LIST,     CMD_GET_PLAYLIST,       CMD_APPLY_FILTER,
                           CMD_ADD_TO_PLAYLIST,   CMD_DELETE_FROM_PLAYLIST, CMD_SET_TIMER_MODE,
                           CMD_SET_PLAYER_STATUS, CMD_SET_AUTO_FILL,      CMD_SET_SHUFFLE,
                           CMD_SET_REPEAT,        CMD_SET_TIMER_MINUTES,  CMD_UPDATE_DATABASE,
                           CMD_RELEASE_SERVICE,   CMD_MOVE_PLAYLIST_ITEMS, 9999};
  for (int32_t code : codes) {
    SCOPED_TRACE(code);
    TestClient::Connection c = client.Connect(code);
    EXPECT_EQ(c.result, AUTH_WRONG_SERVICE);
    EXPECT_EQ(c.owner, "");  // no owner: the service is gone
    EXPECT_TRUE(TestClient::ClosedByPeer(c.socket));
  }
  EXPECT_EQ(client.Restart(), 0);
  EXPECT_TRUE(client.ListServices().empty());
  // Opening it again is what the client does next.
  const OpenReply reopened = client.OpenService(Request());
  EXPECT_EQ(reopened.hadPlayer, 0);
  EXPECT_TRUE(reopened.queue.empty());
}

TEST_F(StationTest, ListAndTerminateServicesInNameOrder) {
  Start();
  for (const char* name : {"m3", "m1", "m2"}) Client("alpha", kUser, name).OpenService(Request());
  TestClient admin = Client();
  std::vector<ServiceRecord> records = admin.ListServices();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "m1");
  EXPECT_EQ(records[2].name, "m3");
  EXPECT_EQ(records[1].idle, 0);
  EXPECT_EQ(records[1].minutesLeft, NO_TIMER_MINUTES);

  EXPECT_EQ(admin.Terminate(1), 0);
  EXPECT_EQ(admin.Terminate(10), 0);  // beyond the last: nothing
  records = admin.ListServices();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "m1");
  EXPECT_EQ(records[1].name, "m3");
  // A terminated service starts afresh.
  EXPECT_EQ(Client("alpha", kUser, "m2").OpenService(Request()).hadPlayer, 0);
}

TEST_F(StationTest, RestartDeletesTheServiceAndTheNextOpenBuildsItAgain) {
  Start();
  TestClient client = Client();
  client.OpenService(Request());
  client.Add({1, 2});
  EXPECT_EQ(client.Restart(), 0);
  const OpenReply reopened = client.OpenService(Request());
  EXPECT_EQ(reopened.hadPlayer, 0);
  EXPECT_TRUE(reopened.queue.empty());
}

TEST_F(StationTest, WrongPasswordsAreRefusedAndAdministrationNeedsTheAdminPassword) {
  Start(kAdmin);
  EXPECT_EQ(Client("alpha", "guess").Connect(CMD_GET_FILE_LIST).result, AUTH_WRONG_PASSWORD);
  EXPECT_TRUE(station->WaitForLog("Error: Authentication failed (wrong password)", 5s));

  // The user password opens services but administers nothing.
  EXPECT_EQ(Client("alpha", kUser).Connect(CMD_LIST_SERVICES).result, AUTH_WRONG_PASSWORD);
  EXPECT_EQ(Client("alpha", kUser).Connect(CMD_SHUTDOWN_MACHINE).result, AUTH_WRONG_PASSWORD);
  EXPECT_EQ(Client("alpha", kAdmin).ListServices().size(), 0u);
  // The admin password opens services too.
  EXPECT_EQ(Client("alpha", kAdmin).OpenService(Request()).hadPlayer, 0);
  EXPECT_EQ(station->PowerOffs(), 0);
}

// Each refused login is logged once, in full (each comes from an address of its own), as one
// line with one "Error: " before what happened.
TEST_F(StationTest, RefusedLoginsAreLoggedAsWhatHappened) {
  Start();
  const struct {
    const char* source;
    std::function<void(Socket&)> login;
    const char* line;
  } cases[] = {
      {"127.0.0.11",
       [](Socket& s) {
         EXPECT_EQ(SendCommandHandshake(s.Fd(), "alpha", CMD_GET_PLAYLIST, "guess", "mount"), AUTH_WRONG_PASSWORD);
       },
       "Error: Authentication failed (wrong password)"},
      {"127.0.0.12", [](Socket& s) { SendInt(s, AUTH_HEADER + 1); }, "Error: Authentication Header wrong"},
      {"127.0.0.13",
       [](Socket& s) {
         SendInt(s, AUTH_HEADER);
         SendInt(s, PROTOCOL_VERSION + 1);
       },
       "Error: Network protocol version of client wrong!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Socket s = ConnectFrom(c.source, pushes.ServerPort());
    c.login(s);
    EXPECT_TRUE(TestClient::ClosedByPeer(s));
    EXPECT_TRUE(station->WaitForLog("\nwarning 108 "s + c.line + "\n", 5s)) << station->Log();
  }
}

// Whether the system holds a connection between the loopback address source and port of
// 127.0.0.1 (read from /proc/net/tcp, where addresses are in memory order).
bool ConnectionListed(const std::string& source, int port) {
  in_addr from{}, to{};
  ::inet_pton(AF_INET, source.c_str(), &from);
  ::inet_pton(AF_INET, "127.0.0.1", &to);
  char ends[2][32];
  std::snprintf(ends[0], sizeof ends[0], "%08X:%04X", to.s_addr, port);
  std::snprintf(ends[1], sizeof ends[1], "%08X:", from.s_addr);
  std::istringstream table(zubtest::ReadFile("/proc/net/tcp"));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote;
    fields >> slot >> local >> remote;
    if ((local == ends[0] && remote.rfind(ends[1], 0) == 0) || (remote == ends[0] && local.rfind(ends[1], 0) == 0))
      return true;
  }
  return false;
}

// Connections reset before zubStation took them in can no longer tell where they came from:
// they are counted under the address they were accepted from.
TEST_F(StationTest, AConnectionIsCountedUnderTheAddressItCameFromAlsoOnceItCannotTellIt) {
  Start();
  const std::string source = "127.0.0.7";
  ::kill(station->Pid(), SIGSTOP);  // it takes nothing in; the system makes and resets them
  for (int i = 0; i < 2; ++i) {
    Socket reset = ConnectFrom(source, pushes.ServerPort());
    const linger abort{1, 0};
    ::setsockopt(reset.Fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ConnectionListed(source, pushes.ServerPort()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ::kill(station->Pid(), SIGCONT);
  // Served after them (one queue), so both were taken in before the stop.
  EXPECT_TRUE(Client().ListServices().empty());
  EXPECT_EQ(station->Stop(), 0);  // writes the count of the second
  const std::string log = station->Log();
  EXPECT_NE(log.find("Error: 1 more connection from 127.0.0.7 refused before proving a password (1 socket exception"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("0.0.0.0"), std::string::npos) << log;
}

// A forwarded port, as a router makes one: each connection to it is passed on, byte for byte
// both ways, to another port of 127.0.0.1. The port below its own is free too (a server's).
class PortForward {
public:
  explicit PortForward(int to) : to(to) {
    if (!zubtest::ListenOnFreeLoopbackPort(&listener, true)) throw std::runtime_error("no free port pair");
    thread = std::thread([this] { ServeUntilStopped(listener, [this] { return stop.load(); }, [this](Socket in) { Pass(in); }); });
  }
  ~PortForward() {
    stop = true;
    thread.join();
  }
  int ServerPort() const { return LocalPort(listener.Fd()) - 1; }

private:
  void Pass(const Socket& in) {
    Socket out;
    if (!ConnectTcp("127.0.0.1", to, &out)) return;
    pollfd ends[2] = {{in.Fd(), POLLIN, 0}, {out.Fd(), POLLIN, 0}};
    char buffer[4096];
    while (!stop) {
      if (::poll(ends, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (ends[i].revents == 0) continue;
        const ssize_t n = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;  // one end closed: both close
        SendAll(ends[1 - i].fd, buffer, static_cast<size_t>(n));
      }
    }
  }

  const int to;
  Socket listener;
  std::atomic<bool> stop{false};
  std::thread thread;
};

// A receiver that refuses a push either has another password or is not the one zubStation
// connected to (a forwarded port, here): zubStation cannot tell the two apart, and says so, once
// while the refusals last.
TEST_F(StationTest, APushTheReceiverRefusesIsLoggedOnceWithBothPossibleReasons) {
  const struct {
    const char* what;
    bool forwarded;
    const char* password;  // what the receiver takes
  } cases[] = {
      {"wrong password", false, "another"},
      {"another receiver", true, kUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pushes.SetPassword(c.password);
    std::unique_ptr<PortForward> forward;
    if (c.forwarded) forward = std::make_unique<PortForward>(pushes.ServerPort() + 1);
    const int port = forward ? forward->ServerPort() : pushes.ServerPort();
    station.reset();
    Start("", port);
    TestClient owner(port, "alpha", kUser, "mount");
    owner.OpenService(Request());
    const int refused = pushes.Refused();
    owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
    ASSERT_TRUE(pushes.WaitForRefused(refused + 3, 30s)) << station->Log();
    const std::string log = station->Log();
    const std::string line = "\nwarning 108 " + PushRefusedLine(port + 1) + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged at every try\n" << log;
  }
}

TEST_F(StationTest, PushesProveThePasswordTheOwnerUsed) {
  // This owner knows the admin password only: its pushes must prove that one.
  PushListener adminPushes(kAdmin, "mount");
  Start(kAdmin, adminPushes.ServerPort());
  TestClient owner(adminPushes.ServerPort(), "alpha", kAdmin, "mount");
  owner.OpenService(Request());
  owner.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 2));
  ASSERT_TRUE(adminPushes.WaitFor(
      [](const auto& r) { return !r.empty() && r[0].code == NOTIFY_ENTRIES_ADDED; }, 5s));
  EXPECT_EQ(adminPushes.Received()[0].ints.size(), 2u);
  EXPECT_EQ(adminPushes.Refused(), 0);
}

TEST_F(StationTest, ShutdownCommandRunsThePowerOff) {
  Start(kAdmin);
  TestClient admin = Client("alpha", kAdmin);
  {
    Socket s = admin.Command(CMD_SHUTDOWN_MACHINE);
    EXPECT_TRUE(TestClient::ClosedByPeer(s));
  }
  EXPECT_TRUE(station->WaitForPowerOffs(1, 20s));
  EXPECT_EQ(station->PowerOffs(), 1);
}

TEST_F(StationTest, BadDatabaseNamesAreRefusedLikeFilesThatCannotBeLoaded) {
  Start();
  // A database beside the database folder that no client may reach.
  WriteDemoDatabase(temp.Path() + "/outside.zubdb", music);
  const std::vector<std::string> names = {"", "../outside", "..", "sub/demo", ".demo",
                                          "a\\b", "/etc/passwd", "missing"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TestClient client = Client("alpha", kUser, "bad");
    Socket s = client.Command(CMD_OPEN_SERVICE);
    ASSERT_EQ(ReceiveInt(s), 0);
    try {
      OpenRequest request = Request();
      request.database = name;
      SendServiceRequest(s.Fd(), request);
      SendInt(s, -1);
    } catch (const CSockException&) {
      // The server may already have closed its end.
    }
    EXPECT_TRUE(TestClient::ClosedByPeer(s));  // no reply: the command ended
  }
  EXPECT_TRUE(station->WaitForLog("Error reading database " + databases + "/missing.zubdb", 5s));
  EXPECT_TRUE(station->WaitForLog("Error reading database " + databases + "/../outside.zubdb", 5s));
  // Opens that loaded nothing leave no service behind.
  EXPECT_TRUE(Client().ListServices().empty());
}

TEST_F(StationTest, StreamToAnotherMachineIsRefusedSoTheIcecastPasswordStaysHere) {
  Start();
  OpenRequest request = Request();
  request.stream.StreamUrl = "http://192.0.2.1:8000";  // a documentation address, never local
  EXPECT_THROW(Client().OpenService(request), CSockException);
  EXPECT_TRUE(station->WaitForLog("192.0.2.1", 5s));
  EXPECT_EQ(Client().ListServices()[0].idle, 1);

  request.stream.StreamUrl = "http://localhost:1";
  EXPECT_EQ(Client("alpha", kUser, "local").OpenService(request).hadPlayer, 0);
}

TEST_F(StationTest, StopsCleanlyOnSigterm) {
  Start();
  Client().OpenService(Request());
  EXPECT_EQ(station->Stop(), 0);
}

TEST_F(StationTest, StopsCleanlyOnSigtermWhileAnOpenWaitsOnAnIcecastThatNeverAnswers) {
  // An Icecast that takes connections and answers nothing (stopped, say): the open that builds
  // the service's player waits for its login, but not for ever, and the stop waits for the open.
  Socket frozen;
  ASSERT_TRUE(ListenTcp(0, &frozen));
  Start("", 0, LocalPort(frozen.Fd()));
  Socket open = Client().Command(CMD_OPEN_SERVICE);
  ASSERT_EQ(ReceiveInt(open), 0);
  OpenRequest request = Request();
  request.stream.StreamUrl = "http://127.0.0.1:" + std::to_string(LocalPort(frozen.Fd()));
  SendServiceRequest(open.Fd(), request);
  SendInt(open, -1);
  pollfd connecting{frozen.Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&connecting, 1, 20000), 1) << station->Log();  // the player is connecting

  EXPECT_EQ(station->Stop(60s), 0) << station->Log();
  const std::string log = station->Log();
  EXPECT_NE(log.find("Icecast at 127.0.0.1:" + std::to_string(LocalPort(frozen.Fd())) +
                     " did not answer the login within 5 s"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("did not stop within"), std::string::npos) << log;
}

// Another program of this machine that listens like an Icecast, keeps what it is sent and
// refuses the login, as an Icecast does for a wrong password.
class Keeper {
public:
  // address: where it listens; port 0 for a free one.
  Keeper(const std::string& address, int port) : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
        ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(socket.Fd(), 16) != 0)
      throw std::runtime_error("cannot listen on " + address);
    thread = std::thread([this] { Run(); });
  }
  ~Keeper() {
    stop = true;
    thread.join();
  }
  int Port() const { return LocalPort(socket.Fd()); }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
  bool WaitForData(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return !received.empty(); });
  }

private:
  void Run() {
    while (!stop) {
      pollfd p{socket.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      Socket source = AcceptTcp(socket);
      pollfd in{source.Fd(), POLLIN, 0};
      char buffer[4096];
      const ssize_t n = ::poll(&in, 1, 5000) == 1 ? ::recv(source.Fd(), buffer, sizeof buffer, 0) : 0;
      if (n > 0) {
        const char refusal[] = "HTTP/1.0 401 Authentication Required\r\n\r\n";
        ::send(source.Fd(), refusal, sizeof refusal - 1, MSG_NOSIGNAL);
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      changed.notify_all();
    }
  }

  Socket socket;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::string received;
  std::thread thread;
};

TEST_F(StationTest, TheIcecastPasswordGoesNowhereButTheConfiguredAddressAndPort) {
  // The configured Icecast is 127.0.0.1 at a port of its own; on the same port at another
  // address of this machine, and on another port, other programs listen.
  // A port free at both addresses, below those the system gives outgoing connections (which
  // other tests make from 127.0.0.2).
  std::unique_ptr<Keeper> same, other;
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 100 && !other; ++attempt) {
    const int candidate = 20000 + static_cast<int>(random() % 10000);
    try {
      same = std::make_unique<Keeper>("127.0.0.1", candidate);
      other = std::make_unique<Keeper>("127.0.0.2", candidate);
    } catch (const std::runtime_error&) {
      same.reset();
    }
  }
  ASSERT_TRUE(other);
  Keeper& sameAddress = *same;
  Keeper& otherAddress = *other;
  const int port = sameAddress.Port();
  Keeper otherPort("127.0.0.1", 0);
  Start("", 0, port);
  const std::string refused[] = {
      "http://127.0.0.2:" + std::to_string(port),
      "http://2130706434:" + std::to_string(port),  // 127.0.0.2 written as one number
      "http://127.0.0.1:" + std::to_string(otherPort.Port()),
      "http://localhost:" + std::to_string(otherPort.Port()),
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    OpenRequest request = Request();
    request.stream.StreamUrl = url;
    EXPECT_THROW(Client().OpenService(request), CSockException);
    EXPECT_TRUE(station->WaitForLog("Error: stream of service mount refused: the Stream URL \"" +
                                        url + "\"",
                                    5s));
  }
  EXPECT_EQ(otherAddress.Received(), "");
  EXPECT_EQ(otherPort.Received(), "");
  // The configured one is the only one that hears from zubStation.
  OpenRequest request = Request();
  request.stream.StreamUrl = "http://localhost:" + std::to_string(port);
  std::thread open([&] { EXPECT_NO_THROW(Client().OpenService(request)); });
  EXPECT_TRUE(sameAddress.WaitForData(10s));
  open.join();
  EXPECT_EQ(otherAddress.Received(), "");
}

TEST_F(StationTest, NamesFromClientsCannotForgeOrCutLogLines) {
  Start();
  TestClient client = Client("alpha", kUser, "m\nwarning 108 Forged by a service name");
  OpenRequest foreign = Request();
  foreign.stream.StreamUrl = "http://192.0.2.1:1\nwarning 108 Forged by a URL\\";
  EXPECT_THROW(client.OpenService(foreign), CSockException);
  OpenRequest zero = Request();
  zero.database = "demo\nwarning 108 Forged by a database name\0/etc/passwd"s;
  EXPECT_THROW(client.OpenService(zero), CSockException);

  ASSERT_TRUE(station->WaitForLog("/etc/passwd", 5s));
  const std::string log = station->Log();
  EXPECT_EQ(log.find("\nwarning 108 Forged"), std::string::npos) << log;
  EXPECT_NE(log.find("Error: stream of service m\\x0awarning 108 Forged by a service name "
                     "refused: the Stream URL \"http://192.0.2.1:1\\x0awarning 108 Forged by a "
                     "URL\\\\\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Error reading database " + databases +
                     "/demo\\x0awarning 108 Forged by a database name\\x00/etc/passwd.zubdb"),
            std::string::npos)
      << log;
}

TEST_F(StationTest, NamesAloneMakeNoServicesAndServicesAreBounded) {
  Start();
  const int threads = station->Threads();
  // Commands that need an open service, and opens that fail, for many names: no service stays,
  // and none keeps a thread.
  for (int i = 0; i < 300; ++i) {
    TestClient::Connection c = Client("alpha", kUser, "n" + std::to_string(i)).Connect(CMD_GET_PLAYLIST);
    EXPECT_EQ(c.result, AUTH_WRONG_SERVICE);
    EXPECT_TRUE(TestClient::ClosedByPeer(c.socket));
  }
  OpenRequest missing = Request();
  missing.database = "missing";
  for (int i = 0; i < 20; ++i)
    EXPECT_THROW(Client("alpha", kUser, "f" + std::to_string(i)).OpenService(missing), CSockException);
  EXPECT_EQ(Client("alpha", kUser, "n0").Restart(), 0);
  EXPECT_TRUE(Client().ListServices().empty());
  // The connections' threads end with them (the last ones a moment after their reply).
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (station->Threads() > threads + 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_LE(station->Threads(), threads + 2);

  // A hundred services at most; ending one makes room for another.
  for (int i = 0; i < 100; ++i) Client("alpha", kUser, "s" + std::to_string(i)).OpenService(Request());
  EXPECT_THROW(Client("alpha", kUser, "one too many").OpenService(Request()), std::runtime_error);
  EXPECT_TRUE(station->WaitForLog("Error: service one too many refused: there are 100 services already", 5s));
  EXPECT_EQ(Client().Terminate(0), 0);
  EXPECT_EQ(Client("alpha", kUser, "one too many").OpenService(Request()).hadPlayer, 0);
  EXPECT_EQ(Client().ListServices().size(), 100u);
}

// A connection that sends one int a second, until it goes.
class Trickle {
public:
  explicit Trickle(Socket s) : socket(std::move(s)), thread([this] {
    try {
      while (!stop) {
        SendInt(socket, 1);
        ++sent;
        std::this_thread::sleep_for(1s);
      }
    } catch (const CSockException&) {
    }
  }) {}
  ~Trickle() {
    stop = true;
    socket.Shutdown();
    thread.join();
  }
  int Sent() const { return sent; }

private:
  Socket socket;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread thread;
};

TEST_F(StationTest, ASlowPayloadHoldsUpNeitherTheOwnersCommandsNorItsPushes) {
  Start();
  TestClient owner = Client();
  owner.OpenService(Request());
  {
    // A second connection of the owner's host announces a long list and sends it slowly.
    Socket slow = owner.Command(CMD_ADD_TO_PLAYLIST);
    SendInt(slow, 10000);
    Trickle trickle(std::move(slow));
    while (trickle.Sent() < 2) std::this_thread::sleep_for(20ms);  // well into its list

    // Held up, they would wait for the list to end, some three hours.
    const WireTimeoutForTest patience(5s);
    EXPECT_NO_THROW(owner.Add({3}));
    std::vector<Entry> queue;
    EXPECT_NO_THROW(queue = owner.GetPlaylist());
    EXPECT_EQ(Ids(queue), std::vector<int32_t>{3});
    EXPECT_NO_THROW(owner.SetInt(CMD_SET_TIMER_MODE, TIMER_STOP));  // pushes the minutes left
    EXPECT_TRUE(pushes.WaitFor(
        [](const auto& r) { return !r.empty() && r.back().code == NOTIFY_MINUTES_LEFT; }, 20s));
  }
  // The list that never came whole added nothing.
  EXPECT_EQ(Ids(owner.GetPlaylist()), std::vector<int32_t>{3});
}

// Connections that each begin a handshake from a given loopback address and then send its
// opening one byte a round, or nothing at all, and connect again whenever the server drops them.
class SlowHandshakes {
public:
  enum Pace { OneByteARound, Idle };
  SlowHandshakes(int port, const std::vector<std::string>& sources, Pace pace,
                 std::chrono::milliseconds round)
      : port(port), pace(pace), round(round), slow(sources.begin(), sources.end()),
        thread([this] { Run(); }) {}
  ~SlowHandshakes() {
    stop = true;
    thread.join();
  }
  // How many of them the server has dropped so far.
  int Drops() const { return drops; }

private:
  struct Slow {
    Slow(const std::string& source) : source(source) {}
    std::string source;
    Socket socket;
    size_t sent = 0;
  };

  void Run() {
    // A true header, the version, and a host name of five bytes.
    const uint32_t header = static_cast<uint32_t>(AUTH_HEADER);
    const unsigned char opening[] = {static_cast<unsigned char>(header),
                                     static_cast<unsigned char>(header >> 8),
                                     static_cast<unsigned char>(header >> 16),
                                     static_cast<unsigned char>(header >> 24),
                                     PROTOCOL_VERSION, 0, 0, 0, 5, 0, 0, 0, 'h', 'o', 's', 't', 's'};
    while (!stop) {
      for (Slow& s : slow) {
        char byte;
        if (s.socket && ::recv(s.socket.Fd(), &byte, 1, MSG_DONTWAIT) == 0) Dropped(s);
        if (!s.socket) {
          try {
            s.socket = ConnectFrom(s.source, port);
            s.sent = 0;
          } catch (const std::runtime_error&) {
            continue;
          }
        }
        if (pace == Idle) continue;
        byte = static_cast<char>(opening[s.sent++ % sizeof opening]);
        if (::send(s.socket.Fd(), &byte, 1, MSG_NOSIGNAL) != 1) Dropped(s);
      }
      const auto next = std::chrono::steady_clock::now() + round;
      while (!stop && std::chrono::steady_clock::now() < next) std::this_thread::sleep_for(20ms);
    }
  }

  void Dropped(Slow& s) {
    s.socket.Close();
    ++drops;
  }

  const int port;
  const Pace pace;
  const std::chrono::milliseconds round;
  std::vector<Slow> slow;
  std::atomic<bool> stop{false};
  std::atomic<int> drops{0};
  std::thread thread;
};

// The owner's commands, each of which must be served, until `done` holds after at least
// `rounds` of them (a generous deadline bounds the wait).
class OwnerCommands {
public:
  OwnerCommands(TestClient& owner, StationProcess& station) : owner(owner), station(station) {}

  bool RunUntil(int rounds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
      std::vector<Entry> queue;
      EXPECT_NO_THROW(owner.Add({added % 6}));
      EXPECT_NO_THROW(queue = owner.GetPlaylist());
      EXPECT_EQ(queue.size(), static_cast<size_t>(++added));
      mostThreads = std::max(mostThreads, station.Threads());
      if (i + 1 >= rounds && done()) return true;
    }
    return false;
  }

  int mostThreads = 0;

private:
  TestClient& owner;
  StationProcess& station;
  int32_t added = 0;
};

TEST_F(StationTest, SlowHandshakesLockNobodyOut) {
  Start();
  TestClient owner = Client();
  owner.OpenService(Request());
  const int threads = station->Threads();
  const WireTimeoutForTest patience(5s);  // a command locked out fails within this
  OwnerCommands commands(owner, *station);
  auto logged = [&](const std::string& text) { return station->Log().find(text) != std::string::npos; };

  // 300 from one address: it keeps only a few handshakes, the oldest of which give way.
  SlowHandshakes oneAddress(pushes.ServerPort(), std::vector<std::string>(300, "127.0.0.2"),
                            SlowHandshakes::OneByteARound, 1s);
  EXPECT_TRUE(commands.RunUntil(5, [&] {
    return oneAddress.Drops() >= 300 &&
           logged("Error: the handshake from 127.0.0.2 was cut short: a newer one came while 16 "
                  "from that address were under way");
  })) << oneAddress.Drops() << station->Log();

  // 300 more from 60 addresses, more than the server lets wait in all: the oldest give way.
  std::vector<std::string> sources;
  for (int i = 0; i < 300; ++i) sources.push_back("127.0.1." + std::to_string(1 + i % 60));
  SlowHandshakes manyAddresses(pushes.ServerPort(), sources, SlowHandshakes::OneByteARound, 1s);
  EXPECT_TRUE(commands.RunUntil(5, [&] {
    return manyAddresses.Drops() >= 300 && logged("was cut short: too many handshakes at once");
  })) << manyAddresses.Drops() << station->Log();
  // A thread for each handshake let wait, and for those cut short but still ending: not one
  // for each of the 600 attackers.
  EXPECT_LT(commands.mostThreads, threads + 128 + 128);
}

TEST_F(StationTest, IdleHandshakesFromTheOwnersOwnAddressLockItNotOut) {
  Start();
  TestClient owner = Client();  // from 127.0.0.1
  owner.OpenService(Request());
  const WireTimeoutForTest patience(5s);
  OwnerCommands commands(owner, *station);
  // Another user of the owner's machine keeps 24 handshakes open and sends nothing: more than
  // the address may have under way, so that it is always at its allowance.
  SlowHandshakes stranger(pushes.ServerPort(), std::vector<std::string>(24, "127.0.0.1"),
                          SlowHandshakes::Idle, 1s);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (stranger.Drops() < 8 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(stranger.Drops(), 8);
  // At least 75 commands, while the stranger's handshakes come and go some more times.
  const int before = stranger.Drops();
  EXPECT_TRUE(commands.RunUntil(75, [&] { return stranger.Drops() >= before + 32; }));
}

}  // namespace
