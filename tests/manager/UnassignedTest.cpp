// The Unassigned dialog's work on the tag lists, without a display: deleting the selected rows
// and returning the rest, each in one pass over the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mp3DataBase.h"
#include "manager/Unassigned.h"

namespace {

// Collects the names in the array's current order, so that a test can compare the whole order in
// one check.
std::vector<std::string> Names(const SortedPtrArray<Cmp3Tag>& tags) {
  std::vector<std::string> names;
  for (int i = 0; i < tags.GetCount(); ++i) names.push_back(tags.GetAt(i)->name);
  return names;
}

// Appends rather than inserts, so the names stay in the given order; the tests pass them already
// sorted.
void Fill(SortedPtrArray<Cmp3Tag>& tags, const std::vector<std::string>& names, uint8_t rating = 0) {
  for (const std::string& name : names) tags.Append(new Cmp3Tag(name, rating, 0, 0));
}

// name becomes the test's suffix, rows are the selected row indexes, and left holds the names
// expected to remain.
struct DeleteCase {
  const char* name;
  std::vector<long> rows;
  std::vector<std::string> left;
};

class DeleteTagsAtTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTagsAtTest, RemovesExactlyTheSelectedRowsAndKeepsTheOrder) {
  mp3DataBase db("x.zubdb");
  Fill(db.unassignedTags, {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});
  // The rows go through a sorted array, so DeleteTagsAt gets them in ascending order whatever
  // order a case lists them in.
  SortedArray<long> rows(256);
  for (long row : GetParam().rows) rows.Insert(row);
  DeleteTagsAt(db.unassignedTags, rows);
  EXPECT_EQ(Names(db.unassignedTags), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, DeleteTagsAtTest,
    ::testing::Values(DeleteCase{"RowsOneAndThree", {1, 3}, {"a.mp3", "c.mp3", "e.mp3"}},
                      DeleteCase{"None", {}, {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}},
                      DeleteCase{"All", {0, 1, 2, 3, 4}, {}},
                      DeleteCase{"FirstAndLast", {0, 4}, {"b.mp3", "c.mp3", "d.mp3"}},
                      DeleteCase{"RowsPastTheEndAreIgnored", {2, 7}, {"a.mp3", "b.mp3", "d.mp3", "e.mp3"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST(ReturnUnassignedTags, MergesIntoTheTagsInNameOrder) {
  mp3DataBase db("x.zubdb");
  Fill(*db.tags, {"b.mp3", "d.mp3"}, 1);
  // The ratings tell the two sources apart: after the merge, index 1 (b) keeps 1 from tags, index
  // 2 (c) arrives with 5, and index 3 (d), present in both lists, keeps 1.
  Fill(db.unassignedTags, {"a.mp3", "c.mp3", "d.mp3", "e.mp3"}, 5);
  ReturnUnassignedTags(db);
  EXPECT_EQ(Names(*db.tags), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}));
  EXPECT_EQ(db.unassignedTags.GetCount(), 0);
  EXPECT_EQ(db.tags->GetAt(1)->rating, 1);
  EXPECT_EQ(db.tags->GetAt(2)->rating, 5);
  EXPECT_EQ(db.tags->GetAt(3)->rating, 1) << "a name already in tags keeps the tag there";
  EXPECT_TRUE(db.tags->IsSorted());
}

}  // namespace
