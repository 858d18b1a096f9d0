#pragma once
// The record of a list's selected rows (ascending, no duplicates) and how it follows rows that
// the program itself deletes or inserts. The list sends no deselect for a row it deletes, so
// the record is moved along here.
#include <vector>

#include "core/SortedArray.h"

using SelectionRecord = SortedArray<long>;
constexpr int SELECTION_GROWTH = 256;

// A deleted row leaves the record; every recorded row below it moves up by one.
void SelectionRowDeleted(SelectionRecord& record, long row);
// An inserted row moves every recorded row at or below its position down by one.
void SelectionRowInserted(SelectionRecord& record, long row);

std::vector<long> SelectionRows(const SelectionRecord& record);
// Makes the record hold exactly rows (any order); true when it held something else.
bool SetSelectionRows(SelectionRecord& record, const std::vector<long>& rows);
