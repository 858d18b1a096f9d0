/*
 * Tests that FindPauseFile finds the pause file beside the program or in share/zubStation under
 * the parent of the program's folder, and returns an empty string when neither exists. It also
 * tests that InstallPauseFile copies the whole file into a working folder and returns false when
 * there is nothing to copy or no destination folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "station/PauseFile.h"
#include "tests/platform/TempFolder.h"

namespace fs = std::filesystem;

TEST(PauseFile, FoundBesideTheProgramOrInItsShareFolder) {
  TempFolder folder;
  const std::string built = folder / "build/station/zubStation";
  const std::string installed = folder / "usr/bin/zubStation";
  WriteWholeFile(folder / "build/station/" + PAUSE_FILE_NAME, "beside");
  WriteWholeFile(folder / "usr/share/zubStation/" + PAUSE_FILE_NAME, "shared");
  fs::create_directories(folder / "elsewhere");

  EXPECT_EQ(FindPauseFile(built), folder / "build/station/" + PAUSE_FILE_NAME);
  EXPECT_EQ(FindPauseFile(installed), folder / "usr/share/zubStation/" + PAUSE_FILE_NAME);
  EXPECT_EQ(FindPauseFile(folder / "elsewhere/zubStation"), "");
}

TEST(PauseFile, InstallCopiesItWholeIntoTheWorkingFolder) {
  TempFolder folder;
  const std::string program = folder / "bin/zubStation";
  fs::create_directories(folder / "work");
  EXPECT_FALSE(InstallPauseFile(program, folder / "work"));  // nothing to copy yet

  WriteWholeFile(folder / "bin/" + PAUSE_FILE_NAME, std::string(5000, 'x'));
  EXPECT_TRUE(InstallPauseFile(program, folder / "work"));
  EXPECT_EQ(ReadWholeFile(folder / "work/" + PAUSE_FILE_NAME), std::string(5000, 'x'));
  // No ".part" file is left in the working folder after a successful copy.
  EXPECT_FALSE(fs::exists(folder / "work/" + PAUSE_FILE_NAME + ".part"));

  // A destination folder that does not exist gives false.
  EXPECT_FALSE(InstallPauseFile(program, folder / "missing-folder"));
}
