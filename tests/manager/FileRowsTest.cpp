/*
 * Checks BuildRows, which turns an mp3DataBase into the file list's rows: which files show, their
 * order for each sort mode and wildcard, and the counts and megabyte total kept beside the rows.
 * The fixture fills one database with five files whose insertion order differs from name order, so
 * each sort shows in the result. A file with no categories counts as untagged whatever its rating.
 */
#include "manager/FileRows.h"

#include <gtest/gtest.h>

#include "tests/manager/TestDatabase.h"

namespace {

using zubtest::AddTestFile;
using zubtest::FileEntry;

// Gives the rows' tag names in row order, so a whole result is checked in one comparison.
std::vector<std::string> Names(const FileRows& rows) {
  std::vector<std::string> names;
  for (const Cmp3Tag* tag : rows.rows) names.push_back(tag->name);
  return names;
}

class FileRowsTest : public ::testing::Test {
protected:
  FileRowsTest() : db("/music/test.zubdb") {
    zubtest::AddTestCategories(db);
    // Database order differs from name order on purpose.
    AddTestFile(db, {"b.mp3", 2, {{0, 1}}, 3u << 20});
    AddTestFile(db, {"A.mp3", 0, {}, 1u << 20});
    // 1.5 MiB, which counts as 1 in shownMegabytes.
    AddTestFile(db, {"c.ogg", 5, {{0, 2}}, (1u << 20) + (1u << 19)});
    AddTestFile(db, {"a.mp3", 3, {}, 1u << 19});  // rated but without categories: untagged
    // Zero bytes, so it adds nothing to the total.
    AddTestFile(db, {"d.wav", 1, {{1, 1}}, 0});
  }
  mp3DataBase db;
};

TEST_F(FileRowsTest, FileViewListsAllInDatabaseOrderAndCountsUntagged) {
  // The "*" wildcard lets every file through.
  const FileRows rows = BuildRows(db, false, SORT_FILES, "*");
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"b.mp3", "A.mp3", "c.ogg", "a.mp3", "d.wav"}));
  EXPECT_EQ(rows.shownCount, 5);
  EXPECT_EQ(rows.untaggedCount, 2);
  // Each file's remainder is dropped: 3 + 1 + 1 + 0 + 0.
  EXPECT_EQ(rows.shownMegabytes, 5);
}

TEST_F(FileRowsTest, StatusSortPutsTaggedFirstEachInDatabaseOrder) {
  // Tagged files (b, c, d) come before untagged ones (A, a), and each group keeps database order.
  const FileRows rows = BuildRows(db, false, SORT_STATUS, "*");
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"b.mp3", "c.ogg", "d.wav", "A.mp3", "a.mp3"}));
  EXPECT_EQ(rows.untaggedCount, 2);
}

TEST_F(FileRowsTest, AlphabeticSortHasOneOrderForNamesDifferingInCase) {
  // "A.mp3" and "a.mp3" are equal apart from case, yet the result is one fixed order with the
  // capital first.
  const FileRows rows = BuildRows(db, false, SORT_ALPHABETIC, "*");
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"A.mp3", "a.mp3", "b.mp3", "c.ogg", "d.wav"}));
}

TEST_F(FileRowsTest, WildcardNarrowsTheListButNotTheUntaggedCount) {
  // "*.MP3" matches ".mp3", so matching ignores case. The untagged count still covers the whole
  // database, and an empty wildcard matches no file.
  const FileRows rows = BuildRows(db, false, SORT_FILES, "*.MP3");
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"b.mp3", "A.mp3", "a.mp3"}));
  EXPECT_EQ(rows.untaggedCount, 2);
  EXPECT_EQ(BuildRows(db, false, SORT_FILES, "").shownCount, 0);
}

// Untagged files never appear here. With rating 2, b (2) and d (1) pass while c (5) does not.
TEST_F(FileRowsTest, FilterViewShowsOnlyTaggedFilesPassingTheFilter) {
  db.currentFilter->rating = 2;
  // Status sort in the filter view is database order.
  EXPECT_EQ(Names(BuildRows(db, true, SORT_STATUS, "*")),
            (std::vector<std::string>{"b.mp3", "d.wav"}));
  // Excluding sub-mask 1 of category 1 drops d.wav, whose only category pair is {1, 1}.
  db.currentFilter->categorySets[CATEGORY_SET_EXCLUDE].SetSubMask(1, 1);
  EXPECT_EQ(Names(BuildRows(db, true, SORT_FILES, "*")), (std::vector<std::string>{"b.mp3"}));
  // Rating 6 with the exclusion cleared lets all three tagged files through, and "?.*" matches
  // their one-letter names.
  db.currentFilter->rating = 6;
  db.currentFilter->categorySets[CATEGORY_SET_EXCLUDE].SetSubMask(1, 0);
  EXPECT_EQ(Names(BuildRows(db, true, SORT_ALPHABETIC, "?.*")),
            (std::vector<std::string>{"b.mp3", "c.ogg", "d.wav"}));
}

}  // namespace
