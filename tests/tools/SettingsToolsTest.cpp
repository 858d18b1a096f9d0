// zubPlayerSettings and zubStationSettings, which ./run uses to point zubStation and zubPlayer at
// the local jukebox, run as programs on settings in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace zubtest;

// A settings file that is there but cannot be read (left by a program run through sudo, say) is
// left whole: the tool says which file and why, and fails. One that is not there is made.
TEST(SettingsToolsTest, AFileThatCanNotBeReadIsLeftWholeAndTheToolFails) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* file;
  } tools[] = {
      {ZUB_PLAYER_SETTINGS_TOOL, {"9898", "http://127.0.0.1:8000"}, "zubPlayer"},
      {ZUB_STATION_SETTINGS_TOOL, {"/srv/music", "9898", "8000"}, "zubStation"},
  };
  const std::string held = "Server=jukebox\nPassword=414243\nTimer=30\n";
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.program);
    TempFolder folder;
    ScopedEnv user{"XDG_CONFIG_HOME", folder.File("home")};
    ScopedEnv machine{"ZUB_MACHINE_CONFIG_DIR", folder.File("etc")};
    const std::string file = folder.File(std::string("home/Quillomere/") + tool.file + ".conf");
    const std::string output = folder.File("output");
    std::vector<std::string> args = {tool.program};
    args.insert(args.end(), tool.arguments.begin(), tool.arguments.end());

    ASSERT_TRUE(WriteFile(file, held, 0));
    EXPECT_EQ(RunProgram(WithOwnFileRightsOnly(args), output), 1);
    const std::string said = ReadFile(output);
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(EACCES)), std::string::npos) << said;
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(file), held);

    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(RunProgram(WithOwnFileRightsOnly(args), output), 0) << ReadFile(output);
    EXPECT_EQ(Settings(tool.file).ReadFrom(Settings::USER, "Port"), "9898");
  }
}

}  // namespace
