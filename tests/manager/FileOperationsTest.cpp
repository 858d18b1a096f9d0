// The naming rule of group renames, renames that never replace a file, and folder listing.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "manager/FileOperations.h"
#include "tests/support/TempFolder.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

// One parameter set: name becomes the gtest case suffix, and oldName run through MakeGroupName
// with pattern and replacement must give expected.
struct NameCase {
  const char* name;
  std::string oldName, pattern, replacement, expected;
};

// Carries no state of its own; each instance only reads its NameCase through GetParam.
class GroupNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GroupNameTest, MakesTheNewName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(MakeGroupName(c.oldName, c.pattern, c.replacement), c.expected);
}

// The cases pin the rule. Only the first occurrence of the pattern is replaced ("banana" gives
// "bonana"), and letter case must match. An empty pattern puts the replacement in front, and the
// extension is plain text that can be renamed. The last lambda makes each name the test's name, so
// these must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNameTest,
    ::testing::Values(
        NameCase{"PatternReplaced", "Track1.mp3", "Track", "Artist Name - Track",
                 "Artist Name - Track1.mp3"},
        NameCase{"EmptyPatternPutsInFront", "Track1.mp3", "", "X_", "X_Track1.mp3"},
        NameCase{"FirstOccurrenceOnly", "banana.mp3", "a", "o", "bonana.mp3"},
        NameCase{"LetterCaseCounts", "Banana.mp3", "b", "c", "Banana.mp3"},
        NameCase{"ExtensionCanChange", "a.MP3", ".MP3", ".mp3", "a.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The NUL case is built with an explicit length of 3 so the byte survives into the string; a C
// literal would end at it.
TEST(FileOperations, NamesThatLeaveTheFolderAreNotPlain) {
  for (const std::string& bad : {std::string(""), std::string("."), std::string(".."),
                                 std::string("a/b"), std::string("/a"), std::string("a\0b", 3)})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // A backslash, a byte that is not UTF-8, a leading dot and three dots are all accepted.
  for (const char* good : {"a.mp3", "...", ".hidden", "a\\b", "caf\xe9"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  EXPECT_EQ(FileNameOf("/m/a.mp3"), "a.mp3");
  EXPECT_EQ(FolderOf("/m/a.mp3"), "/m");
  // A file at the root gives "/" as its folder, not an empty string.
  EXPECT_EQ(FolderOf("/a.mp3"), "/");
}

TEST(FileOperations, RenameKeepsTheFolderAndNeverReplacesAFile) {
  TempFolder dir;
  WriteFile(dir.File("a.mp3"), "a");
  WriteFile(dir.File("b.mp3"), "b");
  std::string newPath;
  // An existing target gives Exists, and the contents checked below show that neither file was
  // touched.
  EXPECT_EQ(RenameInFolder(dir.File("a.mp3"), "b.mp3", newPath), RenameResult::Exists);
  EXPECT_EQ(ReadFile(dir.File("a.mp3")), "a");
  EXPECT_EQ(ReadFile(dir.File("b.mp3")), "b");

  // Names that IsPlainFileName refuses come back as BadName before any rename, so nothing lands in
  // the parent folder.
  for (const char* bad : {"../out.mp3", ".", "..", ""})
    EXPECT_EQ(RenameInFolder(dir.File("a.mp3"), bad, newPath), RenameResult::BadName) << bad;
  EXPECT_FALSE(fs::exists(dir.File("../out.mp3")));
  EXPECT_EQ(ReadFile(dir.File("a.mp3")), "a");

  ASSERT_EQ(RenameInFolder(dir.File("a.mp3"), "c.mp3", newPath), RenameResult::Renamed);
  // newPath is filled with the new name in the old folder.
  EXPECT_EQ(newPath, dir.File("c.mp3"));
  EXPECT_EQ(ReadFile(dir.File("c.mp3")), "a");
  EXPECT_FALSE(fs::exists(dir.File("a.mp3")));
  // A missing source gives Failed, which is kept apart from BadName and Exists.
  EXPECT_EQ(RenameInFolder(dir.File("gone.mp3"), "d.mp3", newPath), RenameResult::Failed);
}

// The expected list shows the listing order: files of a folder by name first, then its subfolders
// in turn. Dot-named files and folders are skipped, a link to a file is listed like a file, and a
// broken link is left out.
TEST(FileOperations, ListsFilesBeforeSubfoldersSkipsHiddenAndFollowsNoLinkLoop) {
  TempFolder dir;
  const std::string top = dir.File("top");
  for (const char* f : {"b.txt", "a.mp3", ".hidden.mp3", "x/2.ogg", "x/1.ogg", "w/deep/z",
                        ".secret/s.mp3"})
    WriteFile(top + "/" + f, f);
  // This link leads back to the top; listing it would recurse for good, and the expected list
  // holds nothing below it.
  fs::create_symlink(top, top + "/x/loop");       // back to the top
  fs::create_symlink(top + "/a.mp3", top + "/link.mp3");
  fs::create_symlink(top + "/none", top + "/broken");
  fs::create_directories(top + "/locked");
  ::chmod((top + "/locked").c_str(), 0);

  std::vector<std::string> listed;
  for (const ListedEntry& e : ListFilesBelow(top))
    listed.push_back((e.unreadableFolder ? "!" : "") + e.path.substr(top.size()));
  std::vector<std::string> expected = {"/a.mp3", "/b.txt", "/link.mp3", "/locked", "/w/deep/z",
                                       "/x/1.ogg", "/x/2.ogg"};
  // For root the folder opens and is empty, so it adds no entry; index 3 is "/locked".
  if (::geteuid() == 0) {
    expected.erase(expected.begin() + 3);  // root opens any folder
  } else {
    expected[3] = "!/locked";
  }
  EXPECT_EQ(listed, expected);

  // A folder that does not exist yields one entry flagged unreadable, not an empty list.
  const std::vector<ListedEntry> missing = ListFilesBelow(dir.File("none"));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(missing[0].unreadableFolder);
}

}  // namespace
}  // namespace zubtest
