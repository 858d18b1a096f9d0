/*
 * Tracks where each dragged playlist entry sits while rows are deleted and inserted during a drag.
 * The constructor copies each item's sourceRow into rows, and the hooks shift those rows or set
 * them to -1. Follow returns the dropped items with the current rows and leaves out the ones that
 * are gone.
 */
#include "client/DraggedRows.h"

#include "client/SelectionRecord.h"

DraggedRows::DraggedRows(std::vector<CDndPlaylistItem> items) : items(std::move(items)) {
  for (const CDndPlaylistItem& item : this->items) rows.push_back(item.sourceRow);
}

void DraggedRows::RowDeleted(long row) {
  for (long& r : rows)
    if (r >= 0) r = RowAfterDeletion(r, row);
}

void DraggedRows::RowInserted(long row) {
  for (long& r : rows)
    if (r >= 0) r = RowAfterInsertion(r, row);
}

void DraggedRows::AllDeleted() {
  for (long& r : rows) r = -1;
}

std::vector<CDndPlaylistItem> DraggedRows::Follow(const std::vector<CDndPlaylistItem>& dropped) const {
  if (dropped != items) return dropped;
  std::vector<CDndPlaylistItem> now;
  for (size_t i = 0; i < items.size(); ++i) {
    if (rows[i] < 0) continue;
    now.push_back(items[i]);
    now.back().sourceRow = static_cast<int32_t>(rows[i]);
  }
  return now;
}
