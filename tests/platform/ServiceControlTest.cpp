/*
 * Tests ServiceControl, which installs, starts, queries, stops and removes a system service
 * through one of two back ends, chosen by what lies under the folder named in ZUB_SYSTEM_ROOT. The
 * init-script fixture runs a real /bin/sleep through a generated script. The systemd fixture
 * instead puts a shell-script systemctl first on PATH; it appends each call to a file and answers
 * from files the test writes. Template filling, the Icecast system name and the systemd time-span
 * parser are checked without any service. Each fixture builds its temporary root before pointing
 * the environment at it, and every path the tests expect lies under that root.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform/ServiceControl.h"
#include "platform/ServiceTemplates.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using namespace zubtest;

// Polls until done() holds; false after a deadline that a loaded machine under a sanitizer
// does not reach.
bool PollUntil(const std::function<bool()>& done) {
  // done() is checked before the deadline, so a condition that already holds returns at once;
  // otherwise it is retried every 20 ms for up to 30 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

ServiceDefinition SleepService() {
  ServiceDefinition d;
  d.description = "stand-in service";
  // canonical resolves /bin/sleep through any symlinks to an absolute path, which Install
  // requires; sleeping 30 s keeps the process alive for the whole test.
  d.command = {fs::canonical("/bin/sleep").string(), "30"};
  // Given as an absolute system path; the tests find it again under the temporary root, both in
  // /proc/<pid>/cwd and in WorkingDirectory=.
  d.workingDirectory = "/var/lib/zubTestSvc";
  return d;
}

TEST(ServiceControlTest, TemplatesFillOnlyTheirKeys) {
  const std::map<std::string, std::string> values = {{"NAME", "zub@x"}, {"EMPTY", ""}};
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"Provides: @NAME@\n", "Provides: zub@x\n"},
      {"@EMPTY@@NAME@", "zub@x"},
      {"mail me@home or @OTHER@ @NAME@", "mail me@home or @OTHER@ zub@x"},  // not keys: kept
      {"a lone @", "a lone @"},
  };
  // Case 2: an empty value removes its key and leaves nothing. Case 3: "me@home or @" is no known
  // key and @OTHER@ is not in the map, so both stay. Case 4: an unpaired @ is kept as it is.
  for (const auto& c : cases) EXPECT_EQ(FillTemplate(c.text, values), c.filled) << c.text;
  // The unit template carries the command as a key on a line of its own.
  EXPECT_NE(std::string(UNIT_TEMPLATE).find("ExecStart=@EXEC_START@\n"), std::string::npos);
  // rfind from position 0 can only match at the start, so this checks that the script begins with
  // the shebang line.
  EXPECT_EQ(std::string(INIT_SCRIPT_TEMPLATE).rfind("#!/bin/sh\n", 0), 0u);
}

TEST(ServiceControlTest, ProgramsNameIcecastByItsDebianName) {
  EXPECT_EQ(ServiceControl::SystemName("Icecast"), "icecast2");
  EXPECT_EQ(ServiceControl::SystemName("zubStation"), "zubStation");
}

// Runs for real: the init script is written into a temporary root and started with
// start-stop-daemon.
class InitScriptTest : public ::testing::Test {
protected:
  // Declared before systemRoot, so the folder exists when the variable is set, and it is removed
  // only after the variable is restored.
  TempFolder root;
  ScopedEnv systemRoot{"ZUB_SYSTEM_ROOT", root.Path()};
};

TEST_F(InitScriptTest, InstallStartQueryStopRemove) {
  ServiceControl service("zubTestSvc");
  // Unlike SystemdTest, no run/systemd/system lies under this root, and the init-script back end
  // is used.
  ASSERT_FALSE(service.UsesSystemd());
  EXPECT_FALSE(service.IsInstalled());
  EXPECT_EQ(service.QueryState(), SERVICE_STATE_UNKNOWN);
  // Nothing is installed yet, so Remove fails.
  EXPECT_FALSE(service.Remove());

  ASSERT_TRUE(service.Install(SleepService())) << service.LastError();
  EXPECT_TRUE(service.IsInstalled());
  EXPECT_EQ(service.DefinitionPath(), root.File("etc/init.d/zubTestSvc"));
  EXPECT_EQ(FileMode(service.DefinitionPath()), 0755);
  // The start link in rc2.d and the kill link in rc0.d point at the script relatively, so they
  // resolve inside the temporary tree.
  EXPECT_EQ(fs::read_symlink(root.File("etc/rc2.d/S01zubTestSvc")), "../init.d/zubTestSvc");
  EXPECT_TRUE(fs::is_symlink(root.File("etc/rc0.d/K01zubTestSvc")));
  EXPECT_EQ(service.QueryState(), SERVICE_STATE_STOPPED);

  ASSERT_TRUE(service.Start()) << service.LastError();
  // start-stop-daemon returns before a program that does not report readiness has started.
  EXPECT_TRUE(PollUntil([&] { return service.QueryState() == SERVICE_STATE_RUNNING; }));
  // The pid file under run/ names the daemon; its /proc/<pid>/cwd shows that the working directory
  // was rooted too.
  const std::string pid = ReadFile(root.File("run/zubTestSvc.pid"));
  ASSERT_FALSE(pid.empty());
  const std::string proc = "/proc/" + std::to_string(std::stoi(pid));
  EXPECT_EQ(fs::read_symlink(proc + "/cwd"), root.File("var/lib/zubTestSvc"));
  EXPECT_TRUE(service.Start()) << "starting a running service is no error";

  ASSERT_TRUE(service.Stop()) << service.LastError();
  EXPECT_EQ(service.QueryState(), SERVICE_STATE_STOPPED);
  // Once Stop has returned, the process no longer has a working directory to read in /proc.
  EXPECT_FALSE(fs::exists(proc + "/cwd"));

  EXPECT_TRUE(service.Remove());
  EXPECT_FALSE(service.IsInstalled());
  // symlink_status looks at the link itself, so even a dangling S01 link would count as left
  // behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.File("etc/rc2.d/S01zubTestSvc"))));
}

TEST_F(InitScriptTest, RefusesCommandsThatAreNoAbsolutePaths) {
  ServiceControl service("zubTestSvc");
  ServiceDefinition d = SleepService();
  // With a bare program name Install fails and leaves nothing installed.
  d.command[0] = "sleep";
  EXPECT_FALSE(service.Install(d));
  EXPECT_FALSE(service.IsInstalled());
}

// The systemd back end against a stand-in systemctl that records its calls.
class SystemdTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This root differs from InitScriptTest's by this folder and by the systemctl on PATH; with
    // them, UsesSystemd is true.
    fs::create_directories(root.File("run/systemd/system"));
    WriteFile(root.File("bin/systemctl"),
              "#!/bin/sh\n"
              "echo \"$*\" >> '" + root.File("calls") + "'\n"
              "case \"$1\" in\n"
              "  is-active) cat '" + root.File("state") + "'; exit 3;;\n"
              "  show) cat '" + root.File("show") + "';;\n"
              "  start) [ -e '" + root.File("hold-start") + "' ] &&\n"
              "         while [ ! -e '" + root.File("release-start") + "' ]; do sleep 0.02; done;;\n"
              "  is-enabled) exit $(cat '" + root.File("enabled-status") + "' 2>/dev/null || echo 1);;\n"
              "  enable) exit $(cat '" + root.File("enable-status") + "' 2>/dev/null || echo 0);;\n"
              "esac\n"
              "exit 0\n",
              0755);
  }
  std::string Calls() { return ReadFile(root.File("calls")); }

  TempFolder root;
  ScopedEnv systemRoot{"ZUB_SYSTEM_ROOT", root.Path()};
  ScopedEnv path{"PATH", root.File("bin") + ":" + std::getenv("PATH")};
};

TEST_F(SystemdTest, InstallWritesAndEnablesAUnit) {
  ServiceControl service("zubTestSvc");
  ASSERT_TRUE(service.UsesSystemd());
  ServiceDefinition d = SleepService();
  // Checks escaping in ExecStart: each argument is double-quoted, % is doubled and " is
  // backslash-escaped, so 50% "quoted" becomes "50%% \"quoted\"".
  d.command.push_back("50% \"quoted\"");
  d.notifiesReady = true;
  ASSERT_TRUE(service.Install(d)) << service.LastError();
  EXPECT_TRUE(service.IsInstalled());
  const std::string unit = ReadFile(root.File("etc/systemd/system/zubTestSvc.service"));
  EXPECT_NE(unit.find("Type=notify\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("ExecStart=\"" + d.command[0] + "\" \"30\" \"50%% \\\"quoted\\\"\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("WorkingDirectory=" + root.File("var/lib/zubTestSvc\n")), std::string::npos) << unit;
  EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(root.File("var/lib/zubTestSvc")));
  // Install reloads the unit files before it enables the new unit.
  EXPECT_EQ(Calls(), "daemon-reload\nenable zubTestSvc.service\n");

  EXPECT_TRUE(service.Start());
  EXPECT_TRUE(service.Stop());
  EXPECT_TRUE(service.Remove());
  EXPECT_FALSE(service.IsInstalled());
  // Remove disables the unit and then reloads.
  EXPECT_EQ(Calls(),
            "daemon-reload\nenable zubTestSvc.service\nstart zubTestSvc.service\nstop zubTestSvc.service\n"
            "disable zubTestSvc.service\ndaemon-reload\n");
}

TEST_F(SystemdTest, FailingSystemctlIsReported) {
  // enable now exits with 4; Install fails and LastError reports that exit status.
  WriteFile(root.File("enable-status"), "4");
  ServiceControl service("zubTestSvc");
  EXPECT_FALSE(service.Install(SleepService()));
  EXPECT_EQ(service.LastError(), 4);
}

TEST_F(SystemdTest, StatesAreMappedFromIsActive) {
  ServiceControl service("zubTestSvc");
  ASSERT_TRUE(service.Install(SleepService()));
  const struct {
    const char* answer;
    EServiceState state;
  } cases[] = {
      {"active\n", SERVICE_STATE_RUNNING},         {"activating\n", SERVICE_STATE_START_PENDING},
      {"deactivating\n", SERVICE_STATE_STOP_PENDING}, {"inactive\n", SERVICE_STATE_STOPPED},
      {"failed\n", SERVICE_STATE_STOPPED},         {"unknown\n", SERVICE_STATE_UNKNOWN},
  };
  // failed maps to stopped, and an answer the code does not know maps to unknown.
  for (const auto& c : cases) {
    WriteFile(root.File("state"), c.answer);
    EXPECT_EQ(service.QueryState(), c.state) << c.answer;
  }
  // A service the packages installed (icecast2 comes with an init script) counts as installed.
  WriteFile(root.File("etc/init.d/icecast2"), "#!/bin/sh\n", 0755);
  // Only the file's presence under etc/init.d is needed here; no unit file for icecast2 exists.
  EXPECT_TRUE(ServiceControl("Icecast").IsInstalled());
}

// A start that takes longer than the request's grace is pending until systemctl returns; its
// progress comes from the unit's sub-state and time-out.
TEST_F(SystemdTest, APendingStartShowsItsStepAndTimeOut) {
  ServiceControl service("zubTestSvc");
  ASSERT_TRUE(service.Install(SleepService()));
  WriteFile(root.File("hold-start"), "");  // systemctl start returns when the test says so
  WriteFile(root.File("show"), "TimeoutStartUSec=1min 30s\nSubState=start-post\nTimeoutStopUSec=10s\n");
  WriteFile(root.File("state"), "active\n");
  const auto began = std::chrono::steady_clock::now();
  // start is held, so RequestStart returns true only after at least REQUEST_GRACE_MS, while the
  // start is still running.
  ASSERT_TRUE(service.RequestStart());
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(ServiceControl::REQUEST_GRACE_MS));
  // Although is-active says active, the state is START_PENDING. checkPoint 4 comes from
  // SubState=start-post, and waitHint comes from TimeoutStartUSec: 1min 30s = 90000 ms.
  const ServiceStatus pending = service.QueryStatus();
  EXPECT_EQ(pending.state, SERVICE_STATE_START_PENDING);
  EXPECT_EQ(pending.checkPoint, 4u);
  EXPECT_EQ(pending.waitHint, 90000u);
  WriteFile(root.File("release-start"), "");
  ServiceStatus done;
  // After the release the pending start ends, the status falls back to is-active, and the
  // checkpoint is reset to 0.
  EXPECT_TRUE(PollUntil([&] { return (done = service.QueryStatus()).state != SERVICE_STATE_START_PENDING; }));
  EXPECT_EQ(done.state, SERVICE_STATE_RUNNING);
  EXPECT_EQ(done.checkPoint, 0u);
  EXPECT_NE(Calls().find("start zubTestSvc.service\n"), std::string::npos);
}

TEST_F(SystemdTest, AQuickRequestIsDoneWithinTheGrace) {
  ServiceControl service("zubTestSvc");
  ASSERT_TRUE(service.Install(SleepService()));
  WriteFile(root.File("state"), "inactive\n");
  // stop is not held, so it finishes inside the grace and the next query already reads inactive as
  // stopped.
  ASSERT_TRUE(service.RequestStop());
  EXPECT_EQ(service.QueryStatus().state, SERVICE_STATE_STOPPED);
  EXPECT_FALSE(ServiceControl("zubOtherSvc").RequestStart()) << "not installed";
}

TEST_F(SystemdTest, EnablingAtBoot) {
  ServiceControl service("zubTestSvc");
  // There is no enabled-status file yet, so is-enabled exits 1.
  EXPECT_FALSE(service.IsEnabled());
  WriteFile(root.File("enabled-status"), "0");
  EXPECT_TRUE(service.IsEnabled());
  EXPECT_TRUE(service.Enable());
  // IsEnabled asks with --quiet and goes by the exit status alone.
  EXPECT_EQ(Calls(), "is-enabled --quiet zubTestSvc.service\nis-enabled --quiet zubTestSvc.service\nenable zubTestSvc.service\n");
}

TEST(SystemdTimeSpanTest, TheFormsSystemctlPrints) {
  // Worked values: 1min 30s is 60000 + 30000 ms; a bare number counts as seconds; 8w is 4838400000
  // ms, above UINT32_MAX, so it is clamped like infinity; empty text and an unknown unit give no
  // value.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"1min 30s", 90000}, {"5min", 300000}, {"100ms", 100},      {"1.5s", 1500}, {"90", 90000},
      {"infinity", UINT32_MAX}, {"", std::nullopt}, {"3 parsecs", std::nullopt}, {"8w", UINT32_MAX},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(ParseSystemdTimeSpan(text), ms) << text;
}

}  // namespace
