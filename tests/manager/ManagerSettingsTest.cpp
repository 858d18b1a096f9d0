/*
 * Tests that ReadManagerSettings gives the first-start defaults when nothing is stored, that
 * WriteManagerSettings round-trips every field, and that stored sort modes out of range read back
 * as their defaults. The round-trip test also shows that false as the third argument of
 * WriteManagerSettings leaves the stored database as it was, while the other fields are still
 * written. Each test points XDG_CONFIG_HOME and ZUB_MACHINE_CONFIG_DIR into a fresh temporary
 * folder, so every Settings object it makes starts empty.
 */
#include "manager/ManagerSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/Settings.h"

namespace {

// Each test gets its own settings folders.
class ManagerSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zubmgr-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX of pattern in place, so it needs the string's writable
    // buffer; a null result fails the test before any variable is set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    // The variables must be set before any Settings object is made; overwrite 1 replaces whatever
    // the environment already held.
    setenv("XDG_CONFIG_HOME", (folder / "user").c_str(), 1);
    setenv("ZUB_MACHINE_CONFIG_DIR", (folder / "machine").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(ManagerSettingsTest, FirstStartGivesTheDefaults) {
  const Settings settings("zubManager");
  const ManagerSettings s = ReadManagerSettings(settings);
  EXPECT_EQ(s.database, "");
  EXPECT_FALSE(s.currentView);
  EXPECT_EQ(s.currentPreset, 0);
  EXPECT_EQ(s.fileViewSort, 2);
  EXPECT_EQ(s.fileViewWildcard, "*");
  EXPECT_EQ(s.filterViewWildcard, "*");
  EXPECT_EQ(s.filterViewSort, 1);
  EXPECT_FALSE(s.shuffle);
  EXPECT_EQ(s.posX, 0);
  EXPECT_EQ(s.posY, 0);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_TRUE(s.maximized);
}

TEST_F(ManagerSettingsTest, RoundTripAndDatabaseKeptWhenNotWritten) {
  ManagerSettings s;
  s.database = "/music/a b.zubdb";
  s.currentView = true;
  s.currentPreset = -1;
  s.fileViewSort = 0;
  s.fileViewWildcard = "*Doors*";
  s.filterViewWildcard = "a?c";
  s.filterViewSort = 2;
  s.shuffle = true;
  s.posX = -20;
  s.posY = 30;
  s.width = 1024;
  s.height = 700;
  s.maximized = false;
  {
    Settings settings("zubManager");
    // The first write stores the full set of values, including the database path, through its own
    // Settings object.
    WriteManagerSettings(settings, s, true);
  }
  ManagerSettings changed = s;
  // The second write passes false, so the new database path must not reach the file, while the new
  // width 640 must.
  changed.database = "/never/written.zubdb";
  changed.width = 640;
  {
    Settings settings("zubManager");
    WriteManagerSettings(settings, changed, false);
  }
  const Settings settings("zubManager");
  const ManagerSettings r = ReadManagerSettings(settings);
  EXPECT_EQ(r.database, "/music/a b.zubdb");
  EXPECT_TRUE(r.currentView);
  EXPECT_EQ(r.currentPreset, -1);
  EXPECT_EQ(r.fileViewSort, 0);
  EXPECT_EQ(r.fileViewWildcard, "*Doors*");
  EXPECT_EQ(r.filterViewWildcard, "a?c");
  EXPECT_EQ(r.filterViewSort, 2);
  EXPECT_TRUE(r.shuffle);
  EXPECT_EQ(r.posX, -20);
  EXPECT_EQ(r.posY, 30);
  EXPECT_EQ(r.width, 640);
  EXPECT_EQ(r.height, 700);
  EXPECT_FALSE(r.maximized);
}

TEST_F(ManagerSettingsTest, SortModesOutOfRangeReadAsDefaults) {
  {
    Settings settings("zubManager");
    // 7 is above the file view's range and -1 below the filter view's, so both must read back as
    // their defaults, 2 and 1.
    settings.Write("FileViewSort", 7L);
    settings.Write("FilterViewSort", -1L);
    settings.Flush();
  }
  const Settings settings("zubManager");
  const ManagerSettings r = ReadManagerSettings(settings);
  EXPECT_EQ(r.fileViewSort, 2);
  EXPECT_EQ(r.filterViewSort, 1);
}

}  // namespace
