/*
 * Checks how zubAdmin finds Icecast's configuration file and how it enables Icecast at boot, on a
 * fake system tree. The fixture points ZUB_SYSTEM_ROOT at one temporary folder, so paths such as
 * etc/default/icecast2 resolve inside it, and points the user and machine settings folders at
 * another. ShellAssignment, which reads shell-style assignments, is also tested on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/IcecastSystem.h"
#include "platform/ServiceControl.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;
namespace fs = std::filesystem;

// root stands in for the system's "/" and config holds the settings; members are built in
// declaration order, so both folders exist before the ScopedEnv members take their paths.
class IcecastSystemTest : public ::testing::Test {
protected:
  TempFolder root;
  TempFolder config;
  ScopedEnv systemRoot{"ZUB_SYSTEM_ROOT", root.Path()};
  ScopedEnv userDir{"XDG_CONFIG_HOME", config.Path()};
  ScopedEnv machineDir{"ZUB_MACHINE_CONFIG_DIR", config.File("machine")};
};

// The order checked: a machine setting IcecastConfigFile first, then CONFIGFILE from
// etc/default/icecast2 placed under the root, then etc/icecast2/icecast.xml.
TEST_F(IcecastSystemTest, ConfigFileFromTheSettingThenDebiansDefaultsThenTheUsualPlace) {
  EXPECT_EQ(IcecastConfigPath(), root.File("etc/icecast2/icecast.xml"));
  WriteFile(root.File("etc/default/icecast2"), "# comment\nCONFIGFILE=\"/etc/icecast2/other.xml\"\nUSERID=icecast2\n");
  EXPECT_EQ(IcecastConfigPath(), root.File("etc/icecast2/other.xml"));
  // The init script runs from "/", wherever zubAdmin was started.
  WriteFile(root.File("etc/default/icecast2"), "CONFIGFILE=etc/icecast2/relative.xml\n");
  EXPECT_EQ(IcecastConfigPath(), root.File("etc/icecast2/relative.xml"));
  WriteFile(root.File("etc/default/icecast2"), "CONFIGFILE=\"/etc/icecast2/other.xml\"\n");
  WriteFile(config.File("Quillomere/zubAdmin.conf"), "IcecastConfigFile=/home/me/evil.xml\n");
  EXPECT_EQ(IcecastConfigPath(), root.File("etc/icecast2/other.xml")) << "a user's setting does not count";
  WriteFile(config.File("machine/zubAdmin.conf"), "IcecastConfigFile=/opt/icecast/icecast.xml\n");
  // The machine setting comes back as written, /opt/icecast/icecast.xml, and is not placed under
  // the fake root.
  EXPECT_EQ(IcecastConfigPath(), "/opt/icecast/icecast.xml");
}

// A value of nullopt means no plain assignment: commented out, a $ expansion, a command
// substitution, another name that ends in CONFIGFILE, or an unclosed quote. Of two assignments,
// the last one wins.
TEST(ShellAssignmentTest, PlainAssignmentsOnly) {
  const struct {
    const char* fragment;
    std::optional<std::string> value;
  } cases[] = {
      {"CONFIGFILE=/a.xml\n", "/a.xml"},
      {"CONFIGFILE='/a b.xml'  # quoted\n", "/a b.xml"},
      {"  export CONFIGFILE=\"/a.xml\"\n", "/a.xml"},
      {"CONFIGFILE=/a.xml\nCONFIGFILE=/b.xml\n", "/b.xml"},
      {"#CONFIGFILE=/a.xml\n", std::nullopt},
      {"CONFIGFILE=$HOME/a.xml\n", std::nullopt},
      {"CONFIGFILE=\"`cat /x`\"\n", std::nullopt},
      {"MYCONFIGFILE=/a.xml\n", std::nullopt},
      {"CONFIGFILE=\"/a.xml\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellAssignment(c.fragment, "CONFIGFILE"), c.value) << c.fragment;
}

// Debian installs icecast2 with only stop links (disabled); older packages said ENABLE=false.
TEST_F(IcecastSystemTest, SetupEnablesIcecastAtBootAndSaysWhat) {
  // A stub init script, K01 stop links in runlevels 0 to 6 and ENABLE=false make a disabled
  // install, so IsEnabled must start false.
  WriteFile(root.File("etc/init.d/icecast2"), "#!/bin/sh\nexit 0\n", 0755);
  for (const char* level : {"0", "1", "2", "3", "4", "5", "6"}) {
    fs::create_directories(root.File(std::string("etc/rc") + level + ".d"));
    fs::create_symlink("../init.d/icecast2", root.File(std::string("etc/rc") + level + ".d/K01icecast2"));
  }
  WriteFile(root.File("etc/default/icecast2"), "CONFIGFILE=\"/etc/icecast2/icecast.xml\"\nENABLE=false\n");
  ServiceControl icecast("Icecast");
  ASSERT_FALSE(icecast.IsEnabled());

  std::string error;
  const std::string done = EnableIcecastAtBoot(&error);
  EXPECT_EQ(error, "");
  EXPECT_NE(done.find("ENABLE=true"), std::string::npos) << done;
  EXPECT_NE(done.find("now starts at boot"), std::string::npos) << done;
  EXPECT_EQ(ReadFile(root.File("etc/default/icecast2")), "CONFIGFILE=\"/etc/icecast2/icecast.xml\"\nENABLE=true\n");
  EXPECT_TRUE(icecast.IsEnabled());
  // In runlevel 2 the K01 link gives way to an S01 start link, while runlevel 0 keeps its stop
  // link.
  EXPECT_TRUE(fs::is_symlink(root.File("etc/rc2.d/S01icecast2")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.File("etc/rc2.d/K01icecast2"))));
  EXPECT_TRUE(fs::is_symlink(root.File("etc/rc0.d/K01icecast2")));

  // A second call on the now enabled install reports nothing and sets no error.
  EXPECT_EQ(EnableIcecastAtBoot(&error), "") << "nothing more to do";
  EXPECT_EQ(error, "");
}

}  // namespace
