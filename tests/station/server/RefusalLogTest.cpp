// Refused handshakes in the log: a flood of them gives a handful of lines whose counts add up.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "ServerTestClient.h"
#include "platform/WakeEvent.h"
#include "protocol/Handshake.h"
#include "protocol/Protocol.h"
#include "station/server/ProtocolServer.h"
#include "station/server/RefusalLog.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(zubtest::ReadFile(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the log says was refused from an address: its first line (as given) and the counts of
// the summaries; *count tells how many lines that took.
int Refusals(const std::vector<std::string>& lines, const std::string& first,
             const std::string& address, int* count) {
  const std::string prefix = "warning 108 Error: ";
  const std::string from = " from " + address + " refused before proving a password (";
  int total = 0;
  *count = 0;
  for (const std::string& line : lines) {
    if (line == "warning 108 " + first) {
      ++total;
      ++*count;
      continue;
    }
    size_t end = prefix.size();
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    const std::string rest = line.substr(end);
    if (line.compare(0, prefix.size(), prefix) != 0 || end == prefix.size() ||
        rest.find(from) == std::string::npos || rest.compare(0, 16, " more connection") != 0)
      continue;
    total += std::stoi(line.substr(prefix.size(), end - prefix.size()));
    ++*count;
  }
  return total;
}

// A server that logs to a file of its own, for the refusals of a test.
struct RefusingServer {
  explicit RefusingServer(std::chrono::seconds interval) {
    options.userPassword = "pw";
    options.databasePath = temp.Path() + "/";
    options.port = 0;
    options.connections.refusalLogInterval = interval;
    server = std::make_unique<ProtocolServer>(options);
  }
  zubtest::TempFolder temp;
  const std::string log = temp.File("events.log");
  zubtest::ScopedEnv sink{"ZUB_EVENT_LOG_FILE", log};
  ServerOptions options;
  std::unique_ptr<ProtocolServer> server;
};

// The event log of a test that sets the refusal log's clock itself, and the log's wake event.
struct ClockedEvents {
  zubtest::TempFolder temp;
  const std::string log = temp.File("events.log");
  zubtest::ScopedEnv sink{"ZUB_EVENT_LOG_FILE", log};
  WakeEvent wake;
};

// Runs client(thread) on eight threads at once and counts the clients that got through.
int OnEightThreads(const std::function<void(int)>& client, int each) {
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < each; ++i) {
        try {
          client(t * each + i);
          ++done;
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
        } catch (const CSockException& e) {
          ADD_FAILURE() << "socket exception " << e.GetCode();
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return done.load();
}

TEST(RefusalLog, TenThousandBadHandshakesGiveAHandfulOfLinesWhoseCountsAddUp) {
  RefusingServer refusing(1s);
  const std::string& log = refusing.log;
  ProtocolServer& server = *refusing.server;
  ASSERT_TRUE(server.Start());

  // Half with a wrong password from one address, half with a wrong header from another.
  constexpr int kEach = 5000;
  const auto started = std::chrono::steady_clock::now();
  const int sent = OnEightThreads(
      [&](int n) {
        const bool password = n / (kEach / 4) % 2 == 0;
        Socket s = ConnectFrom(password ? "127.0.0.2" : "127.0.0.3", server.Port());
        if (password) {
          EXPECT_EQ(SendCommandHandshake(s.Fd(), "h", CMD_GET_PLAYLIST, "wrong", "m"), AUTH_WRONG_PASSWORD);
        } else {
          SendInt(s, AUTH_HEADER + 1);
          EXPECT_TRUE(TestClient::ClosedByPeer(s));
        }
      },
      kEach / 4);
  ASSERT_EQ(sent, 2 * kEach);

  // The counts still waiting are written when their interval is over, with no further refusal.
  const std::string wrongPassword = "Error: Authentication failed (wrong password)";
  const std::string wrongHeader = "Error: Authentication Header wrong";
  int passwordLines = 0, headerLines = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> lines = Lines(log);
    if (Refusals(lines, wrongPassword, "127.0.0.2", &passwordLines) == kEach &&
        Refusals(lines, wrongHeader, "127.0.0.3", &headerLines) == kEach)
      break;
    std::this_thread::sleep_for(50ms);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<std::string> lines = Lines(log);
  EXPECT_EQ(Refusals(lines, wrongPassword, "127.0.0.2", &passwordLines), kEach);
  EXPECT_EQ(Refusals(lines, wrongHeader, "127.0.0.3", &headerLines), kEach);
  // The first line of each in full, then one line an interval at most.
  EXPECT_LE(passwordLines, 2 + seconds / 1.0) << seconds;
  EXPECT_LE(headerLines, 2 + seconds / 1.0) << seconds;
  EXPECT_EQ(lines.size(), static_cast<size_t>(passwordLines + headerLines));
}

TEST(RefusalLog, BadHandshakesFromFiveThousandAddressesGiveNoMoreLinesThanTheAllowance) {
  RefusingServer refusing(std::chrono::hours(1));  // all in one interval
  const std::string& log = refusing.log;
  ProtocolServer& server = *refusing.server;
  ASSERT_TRUE(server.Start());

  // Each from an address of its own, as anybody on this machine can: 127.1.0.1 and on.
  constexpr int kAddresses = 5000;
  const int sent = OnEightThreads(
      [&](int i) {
        Socket s = ConnectFrom("127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), server.Port());
        SendInt(s, AUTH_HEADER + 1);
        EXPECT_TRUE(TestClient::ClosedByPeer(s));
      },
      kAddresses / 8);
  ASSERT_EQ(sent, kAddresses);
  server.Stop();  // writes what is still counted

  // The allowance in full, the rest counted on one line.
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 17u);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(lines[i], "warning 108 Error: Authentication Header wrong");
  EXPECT_EQ(lines[16], "warning 108 Error: " + std::to_string(kAddresses - 16) +
                           " more connections from other addresses refused before proving a "
                           "password (" + std::to_string(kAddresses - 16) +
                           " wrong header or version)");
}

TEST(RefusalLog, PastTheAllowanceAddressesShareOneLineAnIntervalAndTheirOwnCountsGoOn) {
  ClockedEvents events;
  const RefusalLog::Clock::time_point t0{};
  {
    RefusalLog refusals(60s, 2, events.wake);
    refusals.Refused("10.0.0.1", "one", "wrong password", t0);
    refusals.Refused("10.0.0.2", "two", "wrong password", t0 + 1s);
    refusals.Refused("10.0.0.3", "three", "wrong password", t0 + 2s);  // past the allowance
    refusals.Refused("10.0.0.4", "four", "not completed in time", t0 + 3s);
    refusals.Refused("10.0.0.1", "one again", "wrong password", t0 + 4s);  // its own count
    EXPECT_EQ(refusals.Flush(t0 + 30s), 30000);  // both counts are due when the interval ends
    EXPECT_EQ(refusals.Flush(t0 + 60s), -1);       // written
    refusals.Refused("10.0.0.5", "five", "wrong password", t0 + 61s);  // a new allowance
  }
  EXPECT_EQ(Lines(events.log),
            (std::vector<std::string>{
                "warning 108 one",
                "warning 108 two",
                "warning 108 Error: 1 more connection from 10.0.0.1 refused before proving a "
                "password (1 wrong password)",
                "warning 108 Error: 2 more connections from other addresses refused before "
                "proving a password (1 not completed in time, 1 wrong password)",
                "warning 108 five",
            }));
}

// A machine booted less than an interval ago: the first allowance is a whole interval from the
// first refusal, not what is left of one counted from the clock's epoch.
TEST(RefusalLog, TheFirstAllowanceBeginsWithTheFirstRefusal) {
  ClockedEvents events;
  const RefusalLog::Clock::time_point t0{};
  {
    RefusalLog refusals(60s, 1, events.wake);
    refusals.Refused("10.0.0.1", "one", "wrong password", t0 + 59s);
    refusals.Refused("10.0.0.2", "two", "wrong password", t0 + 61s);  // still past the allowance
  }
  EXPECT_EQ(Lines(events.log),
            (std::vector<std::string>{
                "warning 108 one",
                "warning 108 Error: 1 more connection from other addresses refused before "
                "proving a password (1 wrong password)",
            }));
}

TEST(RefusalLog, AnAddressQuietForAWholeIntervalIsLoggedInFullAgain) {
  ClockedEvents events;
  const RefusalLog::Clock::time_point t0{};
  {
    RefusalLog refusals(60s, 16, events.wake);
    refusals.Refused("10.0.0.1", "first", "wrong password", t0);
    refusals.Refused("10.0.0.1", "second", "wrong password", t0 + 1s);
    refusals.Refused("10.0.0.1", "third", "not completed in time", t0 + 2s);
    refusals.Refused("10.0.0.2", "other", "wrong password", t0 + 2s);
    EXPECT_EQ(refusals.Flush(t0 + 30s), 30000);  // the count of 10.0.0.1 is due then
    EXPECT_EQ(refusals.Flush(t0 + 60s), -1);       // written
    refusals.Refused("10.0.0.1", "fourth", "wrong password", t0 + 70s);  // counted
    EXPECT_EQ(refusals.Flush(t0 + 120s), -1);
    refusals.Refused("10.0.0.1", "fifth", "wrong password", t0 + 200s);  // after a quiet minute
    refusals.Refused("10.0.0.1", "sixth", "wrong password", t0 + 201s);  // written at the end
  }
  EXPECT_EQ(Lines(events.log),
            (std::vector<std::string>{
                "warning 108 first",
                "warning 108 other",
                "warning 108 Error: 2 more connections from 10.0.0.1 refused before proving a "
                "password (1 not completed in time, 1 wrong password)",
                "warning 108 Error: 1 more connection from 10.0.0.1 refused before proving a "
                "password (1 wrong password)",
                "warning 108 fifth",
                "warning 108 Error: 1 more connection from 10.0.0.1 refused before proving a "
                "password (1 wrong password)",
            }));
}

}  // namespace
