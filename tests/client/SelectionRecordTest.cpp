// The selection records follow the rows that the program deletes and inserts.
#include <gtest/gtest.h>

#include "client/SelectionRecord.h"

namespace {

// Returns a new record that the caller owns; each test here wraps it in a unique_ptr. The rows are
// inserted in the order given.
SelectionRecord* Record(std::initializer_list<long> rows) {
  auto* record = new SelectionRecord(SELECTION_GROWTH);
  for (long r : rows) record->Insert(r);
  return record;
}

TEST(SelectionRecordTest, ADeletedRowLeavesAndTheRowsBelowMoveUp) {
  struct Case {
    std::initializer_list<long> before;
    long deleted;
    std::vector<long> after;
  };
  // Deleting row 0 shifts {3, 5} to {2, 4}. Deleting selected row 4 from {1, 4, 6} drops it and
  // moves 6 up to 5. A row below every selected one changes nothing.
  const Case cases[] = {
      {{3, 5}, 0, {2, 4}},     // "Next Song" removes the head
      {{1, 4, 6}, 4, {1, 5}},  // a selected row deleted
      {{1, 4, 6}, 7, {1, 4, 6}},
      {{0}, 0, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SelectionRecord> record(Record(c.before));
    SelectionRowDeleted(*record, c.deleted);
    EXPECT_EQ(SelectionRows(*record), c.after) << "deleted " << c.deleted;
  }
}

TEST(SelectionRecordTest, AnInsertedRowMovesTheRowsAtAndBelowItDown) {
  std::unique_ptr<SelectionRecord> record(Record({1, 4, 6}));
  // Inserting at 4 moves 4 and 6 down to 5 and 7. Inserting at 8 is below all the rows, so nothing
  // moves.
  SelectionRowInserted(*record, 4);
  EXPECT_EQ(SelectionRows(*record), (std::vector<long>{1, 5, 7}));
  SelectionRowInserted(*record, 8);
  EXPECT_EQ(SelectionRows(*record), (std::vector<long>{1, 5, 7}));
}

TEST(SelectionRecordTest, TakingTheListsSelectionReportsADifference) {
  std::unique_ptr<SelectionRecord> record(Record({2, 7}));
  // The result reports a change in the set, not in its order. Duplicates collapse and rows come
  // back sorted: {9, 2, 7, 9} becomes {2, 7, 9}.
  EXPECT_FALSE(SetSelectionRows(*record, {7, 2}));
  EXPECT_TRUE(SetSelectionRows(*record, {9, 2, 7, 9}));
  EXPECT_EQ(SelectionRows(*record), (std::vector<long>{2, 7, 9}));
  EXPECT_TRUE(SetSelectionRows(*record, {}));
  EXPECT_EQ(record->GetCount(), 0);
}

}  // namespace
