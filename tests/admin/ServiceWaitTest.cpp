#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/ServiceWait.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// A service that answers with a script of statuses, one per look, the last one for good, on a
// clock that only the waits move.
class ScriptedService : public ServiceAccess {
public:
  explicit ScriptedService(std::vector<ServiceStatus> script, bool requestWorks = true)
      : script(script.begin(), script.end()), requestWorks(requestWorks) {}
  bool RequestStart() override { return requestWorks; }
  bool RequestStop() override { return requestWorks; }
  // A status of SERVICE_STATE_UNKNOWN stands for a failed query.
  std::optional<ServiceStatus> QueryStatus() override {
    if (script.empty()) return std::nullopt;
    const ServiceStatus status = script.front();
    if (script.size() > 1) script.pop_front();
    if (status.state == SERVICE_STATE_UNKNOWN) return std::nullopt;
    return status;
  }

  std::deque<ServiceStatus> script;
  bool requestWorks;
};

struct Clock {
  uint32_t now = 0xFFFFF000u;  // close to the wrap, which must not disturb the elapsed time
  std::vector<uint32_t> sleeps;
  int dispatches = 0;
  WaitHooks Hooks() {
    WaitHooks hooks;
    hooks.dispatchEvents = [this] { ++dispatches; };
    hooks.sleep = [this](uint32_t ms) {
      sleeps.push_back(ms);
      now += ms;
    };
    hooks.tickCount = [this] { return now; };
    return hooks;
  }
};

constexpr EServiceState STOPPED = SERVICE_STATE_STOPPED, RUNNING = SERVICE_STATE_RUNNING,
                        START_PENDING = SERVICE_STATE_START_PENDING, STOP_PENDING = SERVICE_STATE_STOP_PENDING;

TEST(ServiceWaitTest, PausesAreATenthOfTheHintFromOneToTenSeconds) {
  EXPECT_EQ(PollInterval(0), 1000u);
  EXPECT_EQ(PollInterval(30000), 3000u);
  EXPECT_EQ(PollInterval(100000), 10000u);
  EXPECT_EQ(PollInterval(UINT32_MAX), 10000u);
}

struct WaitCase {
  const char* name;
  bool start;
  std::vector<ServiceStatus> script;
  bool requestWorks;
  bool result;
  std::vector<uint32_t> sleeps;
};

class ServiceWaitCases : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ServiceWaitCases, WaitsWhileTheServiceMakesProgress) {
  const WaitCase& c = GetParam();
  ScriptedService service(c.script, c.requestWorks);
  Clock clock;
  const bool result = c.start ? StartServiceAndWait(service, clock.Hooks()) : StopServiceAndWait(service, clock.Hooks());
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(clock.sleeps, c.sleeps);
  EXPECT_EQ(clock.dispatches, static_cast<int>(c.sleeps.size())) << "events are dispatched before each pause";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceWaitCases,
    ::testing::Values(
        WaitCase{"StartsAtOnce", true, {{RUNNING, 0, 0}}, true, true, {}},
        WaitCase{"RequestRefused", true, {{RUNNING, 0, 0}}, false, false, {}},
        WaitCase{"StateUnknown", true, {}, true, false, {}},
        WaitCase{"StartsAfterTwoLooks", true, {{START_PENDING, 0, 30000}, {START_PENDING, 0, 30000}, {RUNNING, 0, 0}},
                 true, true, {3000, 3000}},
        // No hint: one pause of a second, then the wait gives up unless the check point grew.
        WaitCase{"NoHintGivesUpAfterOnePause", true, {{START_PENDING, 0, 0}}, true, false, {1000}},
        WaitCase{"CheckPointsKeepTheWaitGoing", true,
                 {{START_PENDING, 1, 0}, {START_PENDING, 2, 0}, {START_PENDING, 3, 0}, {RUNNING, 0, 0}}, true, true,
                 {1000, 1000, 1000}},
        // 2 s hint: looks after 1 s and 2 s are still within it, the one after 3 s is not.
        WaitCase{"TimesOutWhenTheHintHasPassed", true, {{START_PENDING, 5, 2000}}, true, false, {1000, 1000, 1000}},
        WaitCase{"StartThatEndsStopped", true, {{START_PENDING, 0, 5000}, {STOPPED, 0, 0}}, true, false, {1000}},
        WaitCase{"StopsAfterPending", false, {{STOP_PENDING, 1, 100000}, {STOP_PENDING, 2, 100000}, {STOPPED, 0, 0}},
                 true, true, {10000, 10000}},
        WaitCase{"StopOfAServiceThatRunsOn", false, {{RUNNING, 0, 0}}, true, false, {}},
        WaitCase{"StopAlreadyStopped", false, {{STOPPED, 0, 0}}, true, true, {}},
        WaitCase{"LostStatusEndsTheWait", false, {{STOP_PENDING, 0, 30000}, {SERVICE_STATE_UNKNOWN, 0, 0}}, true,
                 false, {3000}}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// For real: init scripts in a temporary root, run with their start-stop-daemon.
class InitScriptWaitTest : public ::testing::Test {
protected:
  // A service whose start goes on only once the file go exists.
  void InstallSlowService(const std::string& name, const std::string& go) {
    ServiceControl control(name);
    ServiceDefinition d;
    d.description = "test service";
    d.command = {std::filesystem::canonical("/bin/sleep").string(), "60"};
    d.workingDirectory = "/var/lib/" + name;
    ASSERT_TRUE(control.Install(d)) << control.LastError();
    // The generated script, with a start that waits for go (a minute at most) in front.
    std::string script = ReadFile(control.DefinitionPath());
    const size_t start = script.find("  start)\n");
    ASSERT_NE(start, std::string::npos);
    script.insert(start + 9, "    i=0; while [ ! -e '" + go + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    ASSERT_TRUE(WriteFile(control.DefinitionPath(), script, 0755));
  }

  TempFolder root;
  ScopedEnv systemRoot{"ZUB_SYSTEM_ROOT", root.Path()};
};

TEST_F(InitScriptWaitTest, StartWaitsForASlowScriptAndStopWaitsForTheEnd) {
  const std::string go = root.File("go");
  InstallSlowService("zubSlowSvc", go);
  int dispatches = 0;
  const auto began = std::chrono::steady_clock::now();
  // The start goes on once the wait has found it pending and keeps the windows painted.
  EXPECT_TRUE(StartServiceAndWait("zubSlowSvc", [&] {
    if (++dispatches == 1) WriteFile(go, "");
  }));
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(ServiceControl("zubSlowSvc").QueryState(), SERVICE_STATE_RUNNING);
  // Pending past the request's grace, then pauses of a tenth of the init script's hint.
  EXPECT_GE(dispatches, 1);
  EXPECT_GE(took, std::chrono::milliseconds(ServiceControl::REQUEST_GRACE_MS +
                                            ServiceControl::INIT_SCRIPT_WAIT_HINT_MS / 10));

  EXPECT_TRUE(StopServiceAndWait("zubSlowSvc"));
  EXPECT_EQ(ServiceControl("zubSlowSvc").QueryState(), SERVICE_STATE_STOPPED);
  EXPECT_TRUE(StopServiceAndWait("zubSlowSvc")) << "a stopped service stays stopped";
}

TEST_F(InitScriptWaitTest, AServiceThatIsNotInstalledFailsAtOnce) {
  Clock clock;
  EXPECT_FALSE(StartServiceAndWait(*OpenSystemService("zubNoSuchSvc"), clock.Hooks()));
  EXPECT_FALSE(StopServiceAndWait(*OpenSystemService("zubNoSuchSvc"), clock.Hooks()));
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{}) << "no pause";
}

TEST_F(InitScriptWaitTest, AStartThatFailsIsReportedWithoutWaiting) {
  WriteFile(root.File("etc/init.d/zubBrokenSvc"),
            "#!/bin/sh\ncase \"$1\" in start) exit 1;; status) exit 3;; esac\nexit 0\n", 0755);
  Clock clock;
  EXPECT_FALSE(StartServiceAndWait(*OpenSystemService("zubBrokenSvc"), clock.Hooks()));
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{}) << "no pause";
}

}  // namespace
