// What the Settings handler does after OK in the Options dialog, by what changed.
#include <gtest/gtest.h>

#include <functional>

#include "client/OptionsDecision.h"
#include "protocol/Protocol.h"

namespace {

// One row of the table: the change applied to a copy of the settings, the value passed to
// DecideOptions for the auto fill tool, and the step and three flags the decision must produce.
struct Case {
  const char* name;
  std::function<void(CConnectionSettings&)> change;
  bool autoFillTool;
  OptionsDecision::Step step;
  bool closeSocket, sendAutoFill, sendTimer;
};

// The rows show which change wins when several come together: a new Mountpoint with a new Database
// still releases the old service, a new Database restarts even with a new Port, and a new Port
// alone syncs and also closes the notification socket. A threshold change travels with a new
// Server, is sent on its own only while the auto fill tool is on, and otherwise does nothing.
const Case kCases[] = {
    {"NothingChanged", [](CConnectionSettings&) {}, true, OptionsDecision::NOTHING, false, false, false},
    {"Mountpoint", [](CConnectionSettings& s) { s.Mountpoint = "Stream"; }, true,
     OptionsDecision::RELEASE_OLD_THEN_SYNC, false, false, false},
    {"MountpointBeforeDatabase", [](CConnectionSettings& s) { s.Mountpoint = "den"; s.Database = "x"; }, true,
     OptionsDecision::RELEASE_OLD_THEN_SYNC, false, false, false},
    {"Database", [](CConnectionSettings& s) { s.Database = "party"; }, true, OptionsDecision::RESTART_THEN_SYNC,
     false, false, false},
    {"Server", [](CConnectionSettings& s) { s.Server = "10.0.0.2"; }, true, OptionsDecision::SYNC, false, false,
     false},
    {"Password", [](CConnectionSettings& s) { s.Password = "new"; }, true, OptionsDecision::SYNC, false, false,
     false},
    {"PortClosesTheListenerAndSyncs", [](CConnectionSettings& s) { s.Port = 4000; }, true, OptionsDecision::SYNC,
     true, false, false},
    {"PortWithDatabase", [](CConnectionSettings& s) { s.Port = 4000; s.Database = "x"; }, false,
     OptionsDecision::RESTART_THEN_SYNC, true, false, false},
    // A value change that comes with a new service reaches the server with its creation.
    {"ThresholdWithServer", [](CConnectionSettings& s) { s.Server = "b"; s.AutoFillThreshold = 3; }, true,
     OptionsDecision::SYNC, false, false, false},
    {"TimerOnly", [](CConnectionSettings& s) { s.Timer = 20; }, true, OptionsDecision::SEND_VALUES, false, false,
     true},
    {"ThresholdWithAutoFillTool", [](CConnectionSettings& s) { s.AutoFillThreshold = 3; }, true,
     OptionsDecision::SEND_VALUES, false, true, false},
    {"ThresholdWithoutAutoFillTool", [](CConnectionSettings& s) { s.AutoFillThreshold = 3; }, false,
     OptionsDecision::NOTHING, false, false, false},
    {"ThresholdAndTimer", [](CConnectionSettings& s) { s.AutoFillThreshold = 3; s.Timer = 5; }, true,
     OptionsDecision::SEND_VALUES, false, true, true},
};

class OptionsDecisionTest : public ::testing::TestWithParam<Case> {};

TEST_P(OptionsDecisionTest, FollowsWhatChanged) {
  const Case& c = GetParam();
  CConnectionSettings before;
  before.Password = "old";
  CConnectionSettings after = before;
  c.change(after);
  // The fourth argument is true in every row, so none of these cases reaches its false branch.
  const OptionsDecision d = DecideOptions(before, after, c.autoFillTool, true);
  EXPECT_EQ(d.step, c.step);
  EXPECT_EQ(d.closeNotificationSocket, c.closeSocket);
  EXPECT_EQ(d.sendAutoFill, c.sendAutoFill);
  EXPECT_EQ(d.sendTimer, c.sendTimer);
  // Each row that sends auto fill sets the threshold to 3, so the expected word is AUTO_FILL_FLAG
  // with 3 ORed in.
  if (d.sendAutoFill) {
    EXPECT_EQ(d.autoFillWord, static_cast<int32_t>(AUTO_FILL_FLAG | 3));
  }
  // The timer sent is the new one, 20 or 5 in the rows that send it.
  if (d.sendTimer) {
    EXPECT_EQ(d.timer, after.Timer);
  }
}

// Each row's name becomes its test name, so the names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Changes, OptionsDecisionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
