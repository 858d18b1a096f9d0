// Every command's bytes through the client's command code, against a scripted stand-in of
// zubStation on loopback, and the texts of the connections that fail.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "client/ClientCommands.h"
#include "client/CommandConnection.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "tests/client/FakeStation.h"

namespace {

using namespace zubtest;
using namespace std::chrono_literals;
using Answer = FakeStation::Answer;

// The one password the fixture's fake station accepts; the settings send the same.
const char* const kPassword = "user secret";

class ClientCommandsTest : public ::testing::Test {
protected:
  // Every connection goes to the fake station on loopback and names the service kitchen, which
  // each served connection is checked for.
  ClientCommandsTest() {
    settings.Server = "127.0.0.1";
    settings.Port = station.Port();
    settings.Password = kPassword;
    settings.Mountpoint = "kitchen";
  }
  // Puts the wire bound back to 30 s after a test shortens it, as the last test does to 200 ms;
  // otherwise later tests in the process would run with the short bound.
  void TearDown() override { SetWireTimeout(30s); }

  // The text of the std::runtime_error that f throws.
  static std::string ErrorText(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "<no error>";
  }

  FakeStation station{kPassword};
  CConnectionSettings settings;
};

struct CommandCase {
  const char* name;
  std::function<void(const CConnectionSettings&)> send;
  int32_t code;
  // Recorded by the fake station after the handshake.
  std::string bytes;  // what follows the handshake
  std::string reply;  // what the server answers
};

// List commands send a count and then the values, so {2, 7, 9} goes out as
// Int(3)+Int(2)+Int(7)+Int(9) and {} as Int(0) alone. The cases whose last argument is true are
// scripted with Int(0) for the client to read.
std::vector<CommandCase> CommandCases() {
  return {
      {"AddFileIds", [](auto& s) { SendListCommand(s, CMD_ADD_TO_PLAYLIST, {2, 7, 9}); }, CMD_ADD_TO_PLAYLIST,
       Int(3) + Int(2) + Int(7) + Int(9), ""},
      {"AddNothing", [](auto& s) { SendListCommand(s, CMD_ADD_TO_PLAYLIST, {}); }, CMD_ADD_TO_PLAYLIST, Int(0), ""},
      {"DeletePositions", [](auto& s) { SendListCommand(s, CMD_DELETE_FROM_PLAYLIST, {6, 4, 1}); },
       CMD_DELETE_FROM_PLAYLIST, Int(3) + Int(6) + Int(4) + Int(1), ""},
      {"RestartReadsItsReply", [](auto& s) { ExchangeCommand(s, CMD_RESTART_SERVICE, true); }, CMD_RESTART_SERVICE,
       "", Int(0)},
      {"TimerMode", [](auto& s) { ExchangeCommandValue(s, CMD_SET_TIMER_MODE, TIMER_SHUTDOWN, false); },
       CMD_SET_TIMER_MODE, Int(2), ""},
      {"Play", [](auto& s) { ExchangeCommandValue(s, CMD_SET_PLAYER_STATUS, PLAYER_PLAYING, false); },
       CMD_SET_PLAYER_STATUS, Int(1), ""},
      {"AutoFillWord",
       [](auto& s) { ExchangeCommandValue(s, CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | 12), false); },
       CMD_SET_AUTO_FILL, std::string("\x0C\x00\x00\x80", 4), ""},
      {"Shuffle", [](auto& s) { ExchangeCommandValue(s, CMD_SET_SHUFFLE, 1, false); }, CMD_SET_SHUFFLE, Int(1), ""},
      {"Repeat", [](auto& s) { ExchangeCommandValue(s, CMD_SET_REPEAT, 0, false); }, CMD_SET_REPEAT, Int(0), ""},
      {"TimerMinutes", [](auto& s) { ExchangeCommandValue(s, CMD_SET_TIMER_MINUTES, 30, false); },
       CMD_SET_TIMER_MINUTES, Int(30), ""},
      {"UpdateDatabase", [](auto& s) { ExchangeCommand(s, CMD_UPDATE_DATABASE, false); }, CMD_UPDATE_DATABASE, "", ""},
      {"Release", [](auto& s) { ExchangeCommand(s, CMD_RELEASE_SERVICE, false); }, CMD_RELEASE_SERVICE, "", ""},
      {"ShutdownMachine", [](auto& s) { ExchangeCommand(s, CMD_SHUTDOWN_MACHINE, false); }, CMD_SHUTDOWN_MACHINE,
       "", ""},
      {"MoveItems", [](auto& s) { SendMoveCommand(s, {{2, 2}, {{1, 12}, {2, 13}}}); }, CMD_MOVE_PLAYLIST_ITEMS,
       Int(2) + Int(2) + Int(2) + Int(2) + Int(1) + Int(12) + Int(2) + Int(13), ""},
      {"ApplyFilter",
       [](auto& s) {
         std::vector<FileEntry> files;
         ApplyFilterCommand(s, {1, "*rock*"}, [&](const std::vector<FileEntry>& f) { files = f; });
         // The single reply entry, Int(1)+Str("a.mp3")+Int(10), arrives as one FileEntry.
         EXPECT_EQ(files, (std::vector<FileEntry>{{"a.mp3", 10}}));
       },
       CMD_APPLY_FILTER, Int(1) + Str("*rock*") + Int(0), Int(1) + Str("a.mp3") + Int(10)},
      {"ListServices",
       [](auto& s) {
         // The reply's seventh field arrives as 1 and is expected to equal TIMER_STOP; the host's
         // trailing space is kept as it is.
         EXPECT_EQ(ListServices(s), (std::vector<ServiceRecord>{
                                        {"kitchen", 0, "den", "10.0.0.2 ", 3, 1, TIMER_STOP, 12}}));
       },
       CMD_LIST_SERVICES, "",
       Int(1) + Str("kitchen") + Int(0) + Str("den") + Str("10.0.0.2 ") + Int(3) + Int(1) + Int(1) + Int(12)},
      {"TerminateReadsItsReply", [](auto& s) { ExchangeCommandValue(s, CMD_TERMINATE_SERVICE, 2, true); },
       CMD_TERMINATE_SERVICE, Int(2), Int(0)},
  };
}

TEST_F(ClientCommandsTest, EveryCommandSendsItsCodeAndData) {
  for (const CommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.name);
    // The fake station keeps every connection across all the cases, so each case waits for one
    // more than it found.
    const size_t before = station.Served().size();
    station.Script({Answer::Reply(c.reply)});
    c.send(settings);
    const auto served = station.WaitFor(before + 1);
    ASSERT_EQ(served.size(), before + 1);
    const FakeStation::Connection& got = served.back();
    EXPECT_EQ(got.command, c.code);
    EXPECT_EQ(got.result, AUTH_OK);
    EXPECT_EQ(got.service, "kitchen");
    // The client sends its own host name in the handshake.
    EXPECT_EQ(got.host, LocalHostName());
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

// The stream settings go out in this fixed order, all as strings except the public flag, which is
// Int 1 or 0. The stream password is not among them.
std::string StreamWireForm(const CStreamSettings& s) {
  return Str(s.StreamUrl) + Str(s.StreamFormat) + Str(s.StreamBitrate) + Str(s.StreamOggQuality) +
         Str(s.StreamSampleRate) + Str(s.StreamAudioFormat) + Str(s.StreamSiName) + Str(s.StreamSiUrl) +
         Str(s.StreamSiGenre) + Str(s.StreamSiDescription) + Int(s.StreamSiPublic ? 1 : 0);
}

// The server's reply to CMD_OPEN_SERVICE after its first int.
std::string ServiceStateBytes() {
  // The total counts entries: 2 files + 1 queue + 2 presets = 5. After the presets come the
  // selected preset 1, the player state, the auto-fill word, random 1, repeat 0, 20 timer minutes
  // and 13 left, as the open test expects.
  return Int(2 + 1 + 2) +                                   // total
         Int(2) + Str("a.mp3") + Int(10) + Str("b.ogg") + Int(11) +  // files
         Int(1) + Str("b.ogg") + Int(11) +                   // queue
         Int(2) + Str("Best") + Str("*") + Str("Rock") + Str("*rock*") +  // presets
         Int(1) + Int(PLAYER_PAUSED) + Int(static_cast<int32_t>(AUTO_FILL_FLAG | 7)) + Int(1) + Int(0) + Int(20) +
         Int(13);
}

struct OpenResult {
  std::vector<FileEntry> files, queue;
  ServiceState rest;
  // Each callback multiplies by ten and adds its digit, so files, queue, rest gives 1, 12, 123;
  // any other order, or a missing call, gives another number.
  int order = 0;  // files 1, queue 2, rest 3 when they came in that order
};

// The callbacks keep a reference to r, so r must outlive the OpenService call.
OpenServiceSteps Collect(OpenResult& r) {
  return {[&r](const std::vector<FileEntry>& f) { r.files = f; r.order = r.order * 10 + 1; },
          [&r](const std::vector<FileEntry>& q) { r.queue = q; r.order = r.order * 10 + 2; },
          [&r](const ServiceState& s) { r.rest = s; r.order = r.order * 10 + 3; }};
}

TEST_F(ClientCommandsTest, OpeningANewServiceSendsTheServicePartAndTheStreamSettings) {
  settings.Database = "party";
  settings.AutoFillThreshold = 7;
  settings.Timer = 20;
  CStreamSettings stream;
  stream.StreamPassword = "never sent";
  stream.StreamSiPublic = false;
  // The reply's first int is 0 here, which makes the client send the service part; 1 in the join
  // test makes it send only the preset index.
  station.Script({Answer::Reply(Int(0) + ServiceStateBytes())});
  OpenResult result;
  OpenService(settings, stream, 1, Collect(result));

  const auto served = station.WaitFor(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].command, CMD_OPEN_SERVICE);
  EXPECT_EQ(served[0].bytes, Str("party") + Int(7) + Int(20) + StreamWireForm(stream) + Int(1) +
                                 Int(0) + Int(0) + Int(0));  // preset index, three acknowledgements
  EXPECT_EQ(served[0].bytes.find("never sent"), std::string::npos);

  EXPECT_EQ(result.order, 123);
  EXPECT_EQ(result.files, (std::vector<FileEntry>{{"a.mp3", 10}, {"b.ogg", 11}}));
  EXPECT_EQ(result.queue, (std::vector<FileEntry>{{"b.ogg", 11}}));
  EXPECT_EQ(result.rest.presets, (std::vector<PresetEntry>{{"Best", "*"}, {"Rock", "*rock*"}}));
  EXPECT_EQ(result.rest.selectedPreset, 1);
  EXPECT_EQ(result.rest.playerState, PLAYER_PAUSED);
  EXPECT_EQ(result.rest.autoFillWord, static_cast<int32_t>(AUTO_FILL_FLAG | 7));
  EXPECT_EQ(result.rest.random, 1);
  EXPECT_EQ(result.rest.repeat, 0);
  EXPECT_EQ(result.rest.timerMinutes, 20);
  EXPECT_EQ(result.rest.minutesLeft, 13);
}

TEST_F(ClientCommandsTest, JoiningAServiceThatHasItsPlayerSendsOnlyThePresetIndex) {
  station.Script({Answer::Reply(Int(1) + ServiceStateBytes())});
  OpenResult result;
  OpenService(settings, CStreamSettings(), -1, Collect(result));
  const auto served = station.WaitFor(1);
  ASSERT_EQ(served.size(), 1u);
  // A preset index of -1 goes out as Int(-1), followed by the three acknowledgements.
  EXPECT_EQ(served[0].bytes, Int(-1) + Int(0) + Int(0) + Int(0));
  EXPECT_EQ(result.order, 123);
}

TEST_F(ClientCommandsTest, ARefusedConnectionNamesItsCause) {
  // A second fake station with another password, so the handshake is refused.
  FakeStation other("another password");
  CConnectionSettings wrong = settings;
  wrong.Port = other.Port();
  EXPECT_EQ(ErrorText([&] { ExchangeCommand(wrong, CMD_RELEASE_SERVICE, false); }), TEXT_WRONG_PASSWORD);

  // The station says the service belongs to den-pc, and the error names that host.
  station.Script({Answer::OwnedBy("den-pc")});
  EXPECT_EQ(ErrorText([&] { ExchangeCommand(settings, CMD_UPDATE_DATABASE, false); }),
            "Error: service in use by another client (den-pc)!");

  // Nothing listens on a port just freed.
  CConnectionSettings down = settings;
  {
    // Bound to port 0 to get a free port, then closed at the brace, so a connect to that port is
    // refused.
    Socket freed;
    ASSERT_TRUE(ListenTcp(0, &freed));
    down.Port = LocalPort(freed.Fd());
  }
  EXPECT_EQ(ErrorText([&] { ExchangeCommandValue(down, CMD_SET_SHUFFLE, 1, false); }), TEXT_CANNOT_CONNECT);
  CConnectionSettings unknown = settings;
  // A name under .invalid, which does not resolve.
  unknown.Server = "no-such-host.invalid";
  EXPECT_EQ(ErrorText([&] { ExchangeCommand(unknown, CMD_RELEASE_SERVICE, false); }), TEXT_CANNOT_CONNECT);
}

TEST_F(ClientCommandsTest, AFailureAfterTheHandshakeIsASocketFailure) {
  // The fake station hangs up after the handshake; the client reports a CSockException with
  // PEER_CLOSED, not a runtime_error text.
  station.Script({Answer::HangUp()});
  try {
    ExchangeCommand(settings, CMD_RESTART_SERVICE, true);
    FAIL() << "no failure";
  } catch (const CSockException& e) {
    EXPECT_EQ(e.GetCode(), CSockException::PEER_CLOSED);
  }
}

// A server machine that is gone drops the connection attempts: the connect, too, gives up at
// the bound of every other step instead of the system's minutes.
TEST_F(ClientCommandsTest, AConnectThatIsNeverAnsweredEndsAtTheBound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  Socket full(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A backlog of 0 keeps the accept queue as short as the system allows.
  ASSERT_EQ(::listen(fd, 0), 0);
  // Fill the accept queue; further connection attempts are dropped, never refused.
  SetWireTimeout(200ms);
  std::vector<Socket> waiting(2);
  for (Socket& s : waiting) ConnectTcp("127.0.0.1", LocalPort(fd), &s);
  CConnectionSettings hung = settings;
  hung.Port = LocalPort(fd);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorText([&] { ExchangeCommand(hung, CMD_RELEASE_SERVICE, false); }), TEXT_CANNOT_CONNECT);
  // With the 200 ms bound the connect must give up well inside 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
