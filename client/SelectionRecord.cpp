/*
 * Maps row numbers across single deletions and insertions, and applies that to every entry of a
 * selection record in place through GetAt. Also copies a record to a vector, and replaces its
 * contents.
 */
#include "client/SelectionRecord.h"

#include <algorithm>

long RowAfterDeletion(long row, long deleted) {
  // Example: when row 4 is deleted, row 6 becomes 5, row 2 stays 2, and row 4 itself gives -1.
  if (row == deleted) return -1;
  return row > deleted ? row - 1 : row;
}

// Example: inserting at 3 moves row 3 to 4 and leaves row 2 as it is.
long RowAfterInsertion(long row, long inserted) { return row >= inserted ? row + 1 : row; }

void SelectionRowDeleted(SelectionRecord& record, long row) {
  // The row is removed before the shift, so no entry is ever mapped to -1.
  record.Remove(row);
  // Order is kept: all rows below the deleted one move alike.
  for (int i = 0; i < record.GetCount(); ++i) *record.GetAt(i) = RowAfterDeletion(*record.GetAt(i), row);
}

void SelectionRowInserted(SelectionRecord& record, long row) {
  for (int i = 0; i < record.GetCount(); ++i) *record.GetAt(i) = RowAfterInsertion(*record.GetAt(i), row);
}

std::vector<long> SelectionRows(const SelectionRecord& record) {
  std::vector<long> rows;
  rows.reserve(record.GetCount());
  for (int i = 0; i < record.GetCount(); ++i) rows.push_back(*record.GetAt(i));
  return rows;
}

bool SetSelectionRows(SelectionRecord& record, const std::vector<long>& rows) {
  std::vector<long> wanted = rows;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // The rows are compared after sorting and removing duplicates, so a reordered list of the same
  // rows leaves the record untouched.
  if (wanted == SelectionRows(record)) return false;
  record.Clear();
  for (long row : wanted) record.Insert(row);
  return true;
}
