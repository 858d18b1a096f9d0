#pragma once
// Rows dragged onto the playlist, from the playlist itself or from the database list: their
// "Playlist" data format, the check of dropped data, and the move that a drop makes of them.
// No windows here; the drop target and the main window apply the move to the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Messages.h"

struct CDndPlaylistItem {
  std::string name;        // the row's text
  int32_t sourceRow = -1;  // the playlist row it was dragged from; -1 from the database list
  int32_t fileId = 0;      // the row's item data
  bool operator==(const CDndPlaylistItem&) const = default;
};

// The "Playlist" format: item after item, no header; each the name's bytes, a zero byte, then
// sourceRow and fileId as int32 little-endian, unaligned.
size_t PlaylistDataSize(const std::vector<CDndPlaylistItem>& items);
// Writes PlaylistDataSize(items) bytes.
void WritePlaylistData(const std::vector<CDndPlaylistItem>& items, void* buffer);
// Reads items to the end of the block; an item cut short by the end is left out.
std::vector<CDndPlaylistItem> ReadPlaylistData(const void* data, size_t length);

// Dropped data comes from any program: it is applied only when all items come from the database
// list, or all come from playlist rows that exist (rowCount rows), in strictly ascending order.
bool DropItemsValid(const std::vector<CDndPlaylistItem>& items, long rowCount);

// The move of valid items dropped on playlist row hoverRow (-1: below the last row): the items
// go below that row. Playlist items are removed first, each position counted in the list as the
// previous removals left it; then every item is inserted in order, likewise counted.
MoveRequest PlanDrop(const std::vector<CDndPlaylistItem>& items, long hoverRow, long rowCount);
