#pragma once
// The playlist rows of a drag, followed while it runs: the server's pushes delete rows from the
// top and append rows meanwhile, so the drop finds the dragged entries where they are then.
#include <vector>

#include "client/PlaylistDrop.h"

class DraggedRows {
public:
  // The items as the drag carries them, from ascending playlist rows.
  explicit DraggedRows(std::vector<CDndPlaylistItem> items);

  void RowDeleted(long row);
  void RowInserted(long row);
  void AllDeleted();

  // The dropped items with the rows their entries are at now; entries deleted meanwhile are left
  // out. Items that are not this drag's (another program's data) come back as they are.
  std::vector<CDndPlaylistItem> Follow(const std::vector<CDndPlaylistItem>& dropped) const;

private:
  std::vector<CDndPlaylistItem> items;
  std::vector<long> rows;  // where each item's entry is now; -1 when it is gone
};
