#include "client/SelectionRecord.h"

#include <algorithm>

void SelectionRowDeleted(SelectionRecord& record, long row) {
  record.Remove(row);
  for (int i = 0; i < record.GetCount(); ++i)
    if (*record.GetAt(i) > row) --*record.GetAt(i);  // order is kept: all above row move alike
}

void SelectionRowInserted(SelectionRecord& record, long row) {
  for (int i = 0; i < record.GetCount(); ++i)
    if (*record.GetAt(i) >= row) ++*record.GetAt(i);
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
  if (wanted == SelectionRows(record)) return false;
  record.Clear();
  for (long row : wanted) record.Insert(row);
  return true;
}
