/*
 * Tests StorePreset, FindPreset and DeletePreset on an mp3DataBase held in memory. The fixture
 * stores three presets under mixed-case names, each taken from the current filter with its own
 * wildcard. The tests expect presets kept in case-insensitive order and a stored preset becoming
 * current. A name matching an existing one in other letters replaces that preset with a copy of
 * the filter. Deleting moves currentPreset so it keeps naming the same preset, or -1 when that
 * preset is gone.
 */
#include "manager/PresetOps.h"

#include <gtest/gtest.h>

#include "core/mp3DataBase.h"

namespace {

std::vector<std::string> PresetNames(const mp3DataBase& db) {
  std::vector<std::string> names;
  for (int i = 0; i < db.presets.GetCount(); ++i) names.push_back(db.presets.GetAt(i)->presetName);
  return names;
}

class PresetOpsTest : public ::testing::Test {
protected:
  PresetOpsTest() : db("/music/test.zubdb") {
    for (const char* name : {"beta", "Delta", "alpha"}) {
      // Each preset gets a distinct wildcard, so later checks can tell which content a preset
      // holds.
      db.currentFilter->name = std::string(name) + "*";
      StorePreset(db, name);
    }
  }
  mp3DataBase db;
};

TEST_F(PresetOpsTest, NewPresetsLandInCaseInsensitiveOrderAndBecomeCurrent) {
  EXPECT_EQ(PresetNames(db), (std::vector<std::string>{"alpha", "beta", "Delta"}));
  EXPECT_EQ(db.currentPreset, 0);  // alpha, stored last
  const StoredPreset stored = StorePreset(db, "Charlie");
  EXPECT_TRUE(stored.inserted);
  // Charlie sorts after alpha and beta, ahead of Delta, so it is inserted at index 2.
  EXPECT_EQ(stored.index, 2);
  EXPECT_EQ(db.currentPreset, 2);
  EXPECT_EQ(db.currentFilter->presetName, "Charlie");
}

TEST_F(PresetOpsTest, StoringAnExistingNameInOtherCaseReplacesItsContent) {
  // After sorting, index 2 is Delta.
  db.SelectPreset(2);  // Delta
  db.currentFilter->name = "new*";
  db.currentFilter->rating = 2;
  const StoredPreset stored = StorePreset(db, "DELTA");
  EXPECT_FALSE(stored.inserted);
  EXPECT_EQ(stored.index, 2);
  ASSERT_EQ(db.presets.GetCount(), 3);
  EXPECT_EQ(db.presets.GetAt(2)->name, "new*");
  EXPECT_EQ(db.presets.GetAt(2)->rating, 2);
  // The copy is the preset's own: editing the current filter leaves it alone.
  db.currentFilter->name = "other";
  EXPECT_EQ(db.presets.GetAt(2)->name, "new*");
  EXPECT_EQ(FindPreset(db, "delta"), 2);
  EXPECT_EQ(FindPreset(db, "none"), -1);
}

TEST_F(PresetOpsTest, DeletingKeepsCurrentPresetOnTheSamePresetOrNone) {
  struct Case {
    int current, deleted, expected;
  };
  // Each case is current, deleted, expected: deleting a row ahead of the current one shifts it
  // down by one (2 to 1), deleting a row after it keeps it, deleting the current row gives -1, and
  // -1 stays -1.
  for (const Case& c : {Case{2, 0, 1}, Case{0, 2, 0}, Case{1, 1, -1}, Case{-1, 0, -1}}) {
    mp3DataBase fresh("/music/x.zubdb");
    for (const char* name : {"a", "b", "c"}) StorePreset(fresh, name);
    fresh.currentPreset = c.current;
    // The name of the current preset before the deletion, compared afterwards to show it still
    // points at the same preset.
    const std::string before =
        c.current >= 0 ? fresh.presets.GetAt(c.current)->presetName : std::string();
    DeletePreset(fresh, c.deleted);
    EXPECT_EQ(fresh.presets.GetCount(), 2);
    EXPECT_EQ(fresh.currentPreset, c.expected) << "current " << c.current << " deleted " << c.deleted;
    if (c.expected >= 0) {
      EXPECT_EQ(fresh.presets.GetAt(c.expected)->presetName, before);
    }
  }
}

}  // namespace
