#pragma once
// The record of a list's selected rows (ascending, no duplicates) and how it follows rows that
// the program itself deletes or inserts. The list sends no deselect for a row it deletes, so
// the record is moved along here.
#include <vector>

#include "core/SortedArray.h"

using SelectionRecord = SortedArray<long>;
constexpr int SELECTION_GROWTH = 256;

// Where a row is after the row deleted was deleted: one up when below it; -1 when it was that row.
long RowAfterDeletion(long row, long deleted);
// Where a row is after a row was inserted at inserted: one down when at or below it.
long RowAfterInsertion(long row, long inserted);

// A deleted row leaves the record; every recorded row below it moves up by one.
void SelectionRowDeleted(SelectionRecord& record, long row);
// An inserted row moves every recorded row at or below its position down by one.
void SelectionRowInserted(SelectionRecord& record, long row);

std::vector<long> SelectionRows(const SelectionRecord& record);
// Makes the record hold exactly rows (any order); true when it held something else.
bool SetSelectionRows(SelectionRecord& record, const std::vector<long>& rows);
