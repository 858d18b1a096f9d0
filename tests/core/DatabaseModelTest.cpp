/*
 * Checks the in-memory database model: the defaults of a fresh mp3DataBase, how SelectPreset
 * copies a stored preset into currentFilter, the case-insensitive preset list, the sorted sub-mask
 * entries of CCategoryContainer, and small rules of Cmp3Tag and Cmp3File. The PresetSelection
 * fixture inserts two presets before each of its tests, so each test finds them at the indices
 * case-insensitive sorting gives.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/mp3DataBase.h"

TEST(DatabaseModel, NewDatabaseHasDefaultFilterAndNoPreset) {
  mp3DataBase db("/music/x.zubdb");
  EXPECT_EQ(db.path, "/music/x.zubdb");
  ASSERT_NE(db.currentFilter, nullptr);
  EXPECT_EQ(db.currentFilter->name, "*");
  EXPECT_EQ(db.currentFilter->rating, 6);
  EXPECT_EQ(db.currentFilter->presetName, "");
  for (const CCategoryContainer& set : db.currentFilter->categorySets) EXPECT_TRUE(set.IsEmpty());
  // -1 in currentPreset means no preset is selected, and SelectPreset leaves it there for indices
  // outside the list.
  EXPECT_EQ(db.currentPreset, -1);
  EXPECT_EQ(db.files->GetCount(), 0);
  EXPECT_EQ(db.tags->GetCount(), 0);
  EXPECT_EQ(db.searchPaths->GetCount(), 0);
}

class PresetSelection : public ::testing::Test {
protected:
  void SetUp() override {
    // The names differ in case on purpose. Byte order would put "Rock" first because 'R' is below
    // 'j', but case-insensitive order puts "jazz" at 0 and "Rock" at 1.
    for (const char* name : {"Rock", "jazz"}) {
      // Each preset's filter name is its preset name plus "*" with rating 3, and main id 4 gets
      // sub-mask 0x3 in the include set, so the copy test has a mask to compare.
      auto* preset = new CFilter(std::string(name) + "*", 3, 0, 0);
      preset->SetPresetName(name);
      preset->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(4, 0x3);
      // A refused Insert returns -1, as the case-twin test below shows, so the assertion stops the
      // fixture if either name is refused.
      ASSERT_GE(db.presets.Insert(preset), 0);
    }
  }
  mp3DataBase db{"/db/x.zubdb"};
};

TEST_F(PresetSelection, OutOfRangeChangesNothing) {
  const CFilter* before = db.currentFilter.get();
  // -1 is below the range and 2 equals the count of two presets, so both edges and a far index
  // must leave the same filter object and currentPreset at -1.
  for (int n : {-1, 2, 100}) {
    db.SelectPreset(n);
    EXPECT_EQ(db.currentFilter.get(), before) << n;
    EXPECT_EQ(db.currentPreset, -1) << n;
  }
}

TEST_F(PresetSelection, CurrentFilterIsAnIndependentCopy) {
  db.SelectPreset(1);  // presets sort case-insensitively: jazz, Rock
  EXPECT_EQ(db.currentPreset, 1);
  EXPECT_EQ(db.currentFilter->presetName, "Rock");
  EXPECT_EQ(db.currentFilter->name, "Rock*");
  EXPECT_EQ(db.currentFilter->rating, 3);
  EXPECT_EQ(db.currentFilter->categorySets[CATEGORY_SET_INCLUDE].GetSubMask(4), 0x3u);
  // The selected filter is a separate object from the stored preset, so the edits below must not
  // reach presets.GetAt(1).
  EXPECT_NE(db.currentFilter.get(), db.presets.GetAt(1));

  db.currentFilter->name = "changed";
  // Overwriting a sub-mask in the copy shows that category entries were copied and not shared.
  db.currentFilter->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(4, 0x10);
  EXPECT_EQ(db.presets.GetAt(1)->name, "Rock*");
  EXPECT_EQ(db.presets.GetAt(1)->categorySets[CATEGORY_SET_INCLUDE].GetSubMask(4), 0x3u);
}

TEST_F(PresetSelection, PresetNamesDifferingOnlyInCaseAreRefused) {
  // The twin stays with the unique_ptr, because Insert refuses it with -1.
  std::unique_ptr<CFilter> twin(new CFilter("*", 6, 0, 0));
  twin->SetPresetName("ROCK");
  EXPECT_EQ(db.presets.Insert(twin.get()), -1);
  // A lowercase key still finds "Rock" at index 1, so lookup uses the same case-insensitive
  // comparison as the ordering.
  EXPECT_EQ(db.presets.FindKey(std::string("rock")), 1);
}

TEST(CategoryContainer, SetSubMaskInsertsOverwritesAndRemoves) {
  CCategoryContainer set;
  // A zero mask for an absent id adds no entry.
  set.SetSubMask(5, 0);
  EXPECT_TRUE(set.IsEmpty());

  // Ids are inserted out of order (9, 5, 200) and must come back as 5, 9, 200; mask 0x80000000
  // checks that the top bit is kept.
  set.SetSubMask(9, 0x1);
  set.SetSubMask(5, 0x6);
  set.SetSubMask(200, 0x80000000u);
  ASSERT_EQ(set.GetCount(), 3);
  EXPECT_EQ(set.GetAt(0).mainId, 5);  // sorted by main id, unsigned
  EXPECT_EQ(set.GetAt(1).mainId, 9);
  EXPECT_EQ(set.GetAt(2).mainId, 200);

  // A nonzero mask on an existing id replaces it in place, so the count stays 3.
  set.SetSubMask(5, 0x8);
  EXPECT_EQ(set.GetSubMask(5), 0x8u);
  EXPECT_EQ(set.GetCount(), 3);

  // A zero mask removes the entry and the count drops to 2, and any absent id such as 77 reads 0.
  set.SetSubMask(5, 0);
  EXPECT_EQ(set.GetSubMask(5), 0u);
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetSubMask(77), 0u);
}

TEST(CategoryContainer, CopyFromReplacesWithIndependentEntries) {
  CCategoryContainer a, b;
  a.SetSubMask(1, 0x1);
  a.SetSubMask(3, 0x2);
  b.SetSubMask(7, 0x4);
  // CopyFrom drops b's own entry for id 7 before taking a's two entries.
  b.CopyFrom(a);
  ASSERT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.GetSubMask(7), 0u);
  // Changing a after the copy leaves b at 0x1, so the entries are not shared.
  a.SetSubMask(1, 0xF0);
  EXPECT_EQ(b.GetSubMask(1), 0x1u);
  // Copying a container onto itself must keep its two entries and not clear them first.
  b.CopyFrom(b);
  EXPECT_EQ(b.GetCount(), 2);
}

TEST(Mp3Tag, TaggedNeedsRatingAndCategories) {
  // Rating 3 alone is not enough: a tag counts as tagged only with a category mask set as well,
  // and rating 0 untags it again.
  Cmp3Tag tag("a.mp3", 3, 0, 0);
  EXPECT_FALSE(tag.IsTagged());
  tag.categories.SetSubMask(1, 0x1);
  EXPECT_TRUE(tag.IsTagged());
  tag.rating = 0;
  EXPECT_FALSE(tag.IsTagged());
}

TEST(Mp3File, FullPathJoinsDirectoryAndName) {
  const std::string dir = "/Music";
  Cmp3Tag tag("a.mp3", 0, 0, 0);
  // The file refers to its directory and tag by pointer, so dir and tag must outlive it, and
  // GetFullPath joins the two with one slash.
  Cmp3File file(&dir, 10);
  file.tag = &tag;
  EXPECT_EQ(file.GetFullPath(), "/Music/a.mp3");

  Cmp3File orphan(nullptr, 0);  // a record read without directory
  orphan.tag = &tag;
  EXPECT_EQ(orphan.GetFullPath(), "a.mp3");
  // With neither directory nor tag, GetFullPath gives an empty string.
  orphan.tag = nullptr;
  EXPECT_EQ(orphan.GetFullPath(), "");
}
