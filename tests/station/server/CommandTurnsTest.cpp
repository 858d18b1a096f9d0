// Commands given up while their service is busy: every one of them is reported, the first at once,
// the rest once their interval is over or when the service ends, in one report an interval.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "station/server/CommandTurns.h"
#include "station/server/Jukebox.h"
#include "station/server/ServerContext.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(CommandTurns, EveryCommandGivenUpIsReportedAtOnceWhenItsIntervalIsOverOrAtTheEnd) {
  std::vector<int> reports;
  // Nobody may wait: while the turn is taken, every other command is given up at once.
  CommandTurns turns(CommandTurnLimits{0, 0ms, 60s}, [&](int givenUp) { reports.push_back(givenUp); });
  EXPECT_EQ(turns.Report(), -1);  // nothing counted
  {
    const CommandTurns::Turn busy = turns.Take();
    ASSERT_TRUE(busy);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(turns.Take());
  }
  EXPECT_EQ(reports, std::vector<int>{1});
  const CommandTurns::Clock::time_point now = CommandTurns::Clock::now();
  // Not yet due, but within the interval.
  const int dueIn = turns.Report(now);
  EXPECT_GT(dueIn, 0);
  EXPECT_LE(dueIn, 60000);
  EXPECT_EQ(reports, std::vector<int>{1});
  // Due once the interval since the first report is over, with no command given up since.
  EXPECT_EQ(turns.Report(now + 60s), -1);
  EXPECT_EQ(reports, (std::vector<int>{1, 28}));

  // The turn is free again; those given up after the last report wait for the next interval,
  // or for the end.
  {
    const CommandTurns::Turn busy = turns.Take();
    ASSERT_TRUE(busy);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(turns.Take());
  }
  EXPECT_EQ(reports, (std::vector<int>{1, 28}));
  turns.ReportAll();
  EXPECT_EQ(reports, (std::vector<int>{1, 28, 5}));
  turns.ReportAll();
  EXPECT_EQ(reports, (std::vector<int>{1, 28, 5}));
}

// The service's own thread writes the count once it is due, without another command given up.
TEST(CommandTurns, TheServiceWritesWhatItCountedOnceItIsDue) {
  zubtest::TempFolder temp;
  const std::string log = temp.File("events.log");
  zubtest::ScopedEnv sink("ZUB_EVENT_LOG_FILE", log);
  ServerOptions options;
  options.commandTurns = CommandTurnLimits{0, 0ms, 1s};
  ServerContext context(options);
  CJukebox service(context, "mount", "127.0.0.1 ", "alpha", "secret");
  {
    const CommandTurns::Turn busy = service.TakeCommandTurn();
    ASSERT_TRUE(busy);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(service.TakeCommandTurn());
  }
  const std::string first = "warning 108 Error: service mount is busy with another command: 1 command was given up "
                            "(each waits 0 seconds at most, 0 at once)\n";
  const std::string rest = "warning 108 Error: service mount is busy with another command: 28 commands were given "
                           "up (each waits 0 seconds at most, 0 at once)\n";
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (zubtest::ReadFile(log) != first + rest && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(zubtest::ReadFile(log), first + rest);
}

}  // namespace
