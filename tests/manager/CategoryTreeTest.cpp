// The category manager's edits of the tree and of the marks that refer to it.
#include "manager/CategoryTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/mp3DataBase.h"
#include "tests/manager/TestDatabase.h"

namespace {

using namespace zubtest;

using Marks = std::map<int, uint32_t>;  // main id -> mask

// Flattens a category set into main id to sub mask so that whole sets compare in one expectation;
// a repeated main id would keep only its last mask.
Marks MarksOf(const CCategoryContainer& set) {
  Marks marks;
  for (int i = 0; i < set.GetCount(); ++i) marks[set.GetAt(i).mainId] = set.GetAt(i).subMask;
  return marks;
}

std::vector<std::string> Names(const PtrArray<Cmp3MainCategory>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->name);
  return names;
}

TEST(CategoryTreeTest, NewIdsTakeTheSmallestFreeOneUpToTheLimit) {
  mp3DataBase db("/db/x.zubdb");
  for (int id : {0, 1, 3}) db.mainCategories.Add(new Cmp3MainCategory("m", id));
  // Ids 0, 1 and 3 are taken, so 2 is the smallest gap.
  EXPECT_EQ(SmallestFreeMainId(db), 2);
  for (int id = 4; id < 256; ++id) db.mainCategories.Add(new Cmp3MainCategory("m", id));
  // 255 categories now use every id but 2, so 2 is still handed out as the 256th.
  EXPECT_EQ(SmallestFreeMainId(db), 2);  // the 256th category
  db.mainCategories.Add(new Cmp3MainCategory("m", 2));
  // All of ids 0 to 255 are in use.
  EXPECT_EQ(SmallestFreeMainId(db), -1);  // no 257th

  Cmp3MainCategory main("Genre", 0);
  // Ids are added from 31 down to 1, so id 0 is free although it is the smallest.
  for (int id = 31; id >= 1; --id) main.subCategories.Add(new Cmp3SubCategory("s", id));
  EXPECT_EQ(SmallestFreeSubId(main), 0);
  main.subCategories.Add(new Cmp3SubCategory("s", 0));
  EXPECT_EQ(SmallestFreeSubId(main), -1);
}

TEST(CategoryTreeTest, SortIgnoresLetterCase) {
  PtrArray<Cmp3MainCategory> list(1024);
  for (const char* name : {"b", "A", "c", "B"}) list.Add(new Cmp3MainCategory(name, 0));
  SortMainCategories(list);
  // The input holds "b" before "B", so this order also needs names that differ only in case to
  // keep their input order.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "b", "B", "c"}));
}

// Main 5 with subs 2 and 3, main 6 with sub 0; tags, an unassigned tag, the filter and a preset
// all mark them.
class CategoryMarks : public ::testing::Test {
protected:
  // Sub ids 2 and 3 are the mask bits 0b100 and 0b1000, so "both" marks both subs of main 5, while
  // "three", the unassigned tag, the filter and the preset each mark sub 3.
  void SetUp() override {
    auto* five = new Cmp3MainCategory("Five", 5);
    five->subCategories.Add(new Cmp3SubCategory("Two", 2));
    five->subCategories.Add(new Cmp3SubCategory("Three", 3));
    db.mainCategories.Add(five);
    auto* six = new Cmp3MainCategory("Six", 6);
    six->subCategories.Add(new Cmp3SubCategory("Zero", 0));
    db.mainCategories.Add(six);
    both = AddTestFile(db, {"both.mp3", 1, {{5, 0b1100}, {6, 1}}});
    three = AddTestFile(db, {"three.mp3", 1, {{5, 0b1000}}});
    lost = new Cmp3Tag("lost.mp3", 1, 0, 0);
    lost->categories.SetSubMask(5, 0b1000);
    db.unassignedTags.Insert(lost);
    db.currentFilter->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(5, 0b1000);
    auto* preset = new CFilter("*", 6, 0, 0);
    preset->SetPresetName("Best");
    preset->categorySets[CATEGORY_SET_EXCLUDE].SetSubMask(5, 0b1100);
    db.presets.Insert(preset);
  }
  const CCategoryContainer& PresetSet(ECategorySet set) { return db.presets.GetAt(0)->categorySets[set]; }

  mp3DataBase db{"/db/x.zubdb"};
  Cmp3Tag* both = nullptr;
  Cmp3Tag* three = nullptr;
  Cmp3Tag* lost = nullptr;
};

TEST_F(CategoryMarks, CountsCoverTagsButNotUnassignedOnes) {
  // The arrays are indexed by id: 256 main ids, 32 sub ids.
  long mains[256];
  CountMainFiles(db, mains);
  // Main 5 counts both.mp3 and three.mp3, but not lost.mp3, which only the unassigned tags hold.
  EXPECT_EQ(mains[5], 2);
  EXPECT_EQ(mains[6], 1);
  long subs[32];
  CountSubFiles(db, *db.mainCategories.GetAt(0), subs);
  EXPECT_EQ(subs[2], 1);
  EXPECT_EQ(subs[3], 2);
}

TEST_F(CategoryMarks, DeletingASubCategoryClearsItsBitEverywhere) {
  // The arguments are positions, main 0 and sub 1, not ids, so bit 0b1000 goes: 0b1100 becomes
  // 0b0100 and a mask of only 0b1000 is dropped.
  DeleteSubCategory(db, 0, 1);  // "Three", id 3
  EXPECT_EQ(MarksOf(both->categories), (Marks{{5, 0b0100}, {6, 1}}));
  EXPECT_EQ(MarksOf(three->categories), Marks{});  // its only sub of main 5: the entry goes
  EXPECT_EQ(MarksOf(lost->categories), Marks{});
  EXPECT_EQ(MarksOf(db.currentFilter->categorySets[CATEGORY_SET_INCLUDE]), Marks{});
  EXPECT_EQ(MarksOf(PresetSet(CATEGORY_SET_EXCLUDE)), (Marks{{5, 0b0100}}));
  ASSERT_EQ(db.mainCategories.GetAt(0)->subCategories.GetCount(), 1);
  // The id comes back for the next sub category, which nothing marks.
  EXPECT_EQ(SmallestFreeSubId(*db.mainCategories.GetAt(0)), 0);
}

TEST_F(CategoryMarks, DeletingAMainCategoryLeavesNoMarkForItsIdToInherit) {
  // Position 0 is main 5; its marks go from tags, unassigned tags, the filter and the preset
  // alike.
  DeleteMainCategory(db, 0);
  EXPECT_EQ(Names(db.mainCategories), std::vector<std::string>{"Six"});
  EXPECT_EQ(MarksOf(both->categories), (Marks{{6, 1}}));
  EXPECT_EQ(MarksOf(three->categories), Marks{});
  EXPECT_EQ(MarksOf(lost->categories), Marks{});
  EXPECT_TRUE(db.currentFilter->categorySets[CATEGORY_SET_INCLUDE].IsEmpty());
  EXPECT_TRUE(PresetSet(CATEGORY_SET_EXCLUDE).IsEmpty());
  // A category created now takes id 0; one given id 5 by hand would find nothing either.
  long mains[256];
  CountMainFiles(db, mains);
  // Nothing marked main 5 is left to count.
  EXPECT_EQ(mains[5], 0);
}

// Here the source and target are main and sub ids; moving sub 2 (0b100) of main 1 to sub 7 of main
// 4 sets 0x80 there.
TEST(CategoryTreeMove, MarksMoveToTheTargetAndOntoItselfNothingChanges) {
  struct Case {
    const char* what;
    Marks before;
    uint8_t sourceMain;
    int sourceSub;
    uint8_t targetMain;
    int targetSub;
    Marks after;
  } cases[] = {
      {"to another main", {{1, 0b110}}, 1, 2, 4, 7, {{1, 0b010}, {4, 0x80}}},
      {"within the main", {{1, 0b100}}, 1, 2, 1, 0, {{1, 0b001}}},
      {"onto itself", {{1, 0b110}}, 1, 2, 1, 2, {{1, 0b110}}},
      {"tag without the mark", {{1, 0b010}, {4, 1}}, 1, 2, 4, 7, {{1, 0b010}, {4, 1}}},
      {"target entry kept", {{1, 0b100}, {4, 0b1}}, 1, 2, 4, 7, {{4, 0x81}}},
  };
  for (const Case& c : cases) {
    mp3DataBase db("/db/x.zubdb");
    // AddTestFile takes the marks as a list of pairs.
    std::vector<std::pair<uint8_t, uint32_t>> marks(c.before.begin(), c.before.end());
    Cmp3Tag* tag = AddTestFile(db, {"a.mp3", 1, marks});
    MoveSubCategoryMarks(db, c.sourceMain, c.sourceSub, c.targetMain, c.targetSub);
    EXPECT_EQ(MarksOf(tag->categories), c.after) << c.what;
  }
}

}  // namespace
