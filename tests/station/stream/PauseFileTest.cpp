/*
 * Checks that FindPauseFile looks for PAUSE_FILE_NAME beside the given program path or in the
 * share folder next to the program's bin folder, giving an empty string when neither has it, and
 * that InstallPauseFile copies the file into a working folder and reports whether it did.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "station/stream/PauseFile.h"
#include "tests/support/TempFolder.h"

using namespace zubtest;

namespace fs = std::filesystem;

TEST(PauseFile, FoundBesideTheProgramOrInItsShareFolder) {
  TempFolder folder;
  const std::string built = folder.File("build/station/zubStation");
  const std::string installed = folder.File("usr/bin/zubStation");
  WriteFile(folder.File("build/station/") + PAUSE_FILE_NAME, "beside");
  WriteFile(folder.File("usr/share/zubStation/") + PAUSE_FILE_NAME, "shared");
  fs::create_directories(folder.File("elsewhere"));

  EXPECT_EQ(FindPauseFile(built), folder.File("build/station/") + PAUSE_FILE_NAME);
  EXPECT_EQ(FindPauseFile(installed), folder.File("usr/share/zubStation/") + PAUSE_FILE_NAME);
  // With no pause file in either place, the result is the empty string rather than a guessed path.
  EXPECT_EQ(FindPauseFile(folder.File("elsewhere/zubStation")), "");
}

TEST(PauseFile, InstallCopiesItWholeIntoTheWorkingFolder) {
  TempFolder folder;
  const std::string program = folder.File("bin/zubStation");
  fs::create_directories(folder.File("work"));
  // Without a source file, the copy fails and returns false.
  EXPECT_FALSE(InstallPauseFile(program, folder.File("work")));  // nothing to copy yet

  WriteFile(folder.File("bin/") + PAUSE_FILE_NAME, std::string(5000, 'x'));
  EXPECT_TRUE(InstallPauseFile(program, folder.File("work")));
  EXPECT_EQ(ReadFile(folder.File("work/") + PAUSE_FILE_NAME), std::string(5000, 'x'));
  // The copy must leave no file with the .part suffix behind in the working folder.
  EXPECT_FALSE(fs::exists(folder.File("work/") + PAUSE_FILE_NAME + ".part"));

  // A destination folder that does not exist makes the copy fail even though the source exists.
  EXPECT_FALSE(InstallPauseFile(program, folder.File("missing-folder")));
}
