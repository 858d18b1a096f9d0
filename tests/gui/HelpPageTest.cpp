// Help finds the README below the folder above the program, as installed and as built.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/HelpPage.h"
#include "tests/support/TempFolder.h"

namespace zubtest {
namespace {

TEST(HelpPage, IsTheReadmeBelowTheFolderAboveTheProgram) {
  TempFolder prefix;
  std::filesystem::create_directories(prefix.File("bin"));
  std::filesystem::create_directories(prefix.File("share/doc/qorvindale"));
  const std::string readme = prefix.File("share/doc/qorvindale/README.md");
  WriteFile(readme, "# Qorvindale\n");
  EXPECT_EQ(std::filesystem::canonical(FindHelpPage(prefix.File("bin/zubManager"))),
            std::filesystem::canonical(readme));
}

TEST(HelpPage, TheBuiltProgramFindsTheReadmeOfItsBuildTree) {
  const std::string page = FindHelpPage(ZUB_BUILT_PROGRAM);
  ASSERT_FALSE(page.empty());
  EXPECT_NE(ReadFile(page).find("# Qorvindale"), std::string::npos);
}

}  // namespace
}  // namespace zubtest
