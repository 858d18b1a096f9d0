/*
 * Moves dragged playlist rows through the "Playlist" format and back. The drag source sizes a
 * buffer with PlaylistDataSize and fills it with WritePlaylistData. The drop target parses the
 * data with ReadPlaylistData, rejects it unless DropItemsValid passes, and turns it into removals
 * and insertions with PlanDrop.
 */
#include "client/PlaylistDrop.h"

#include <cstring>

#include "util/ByteOrder.h"

namespace {
constexpr size_t kNumbersSize = 8;  // sourceRow and fileId
}

size_t PlaylistDataSize(const std::vector<CDndPlaylistItem>& items) {
  size_t size = 0;
  // For example, the name "ab" takes 2 + 1 + 8 = 11 bytes.
  for (const CDndPlaylistItem& item : items) size += item.name.size() + 1 + kNumbersSize;
  return size;
}

void WritePlaylistData(const std::vector<CDndPlaylistItem>& items, void* buffer) {
  auto* out = static_cast<unsigned char*>(buffer);
  for (const CDndPlaylistItem& item : items) {
    std::memcpy(out, item.name.data(), item.name.size());
    out += item.name.size();
    *out++ = 0;
    StoreLE32(out, static_cast<uint32_t>(item.sourceRow));
    StoreLE32(out + 4, static_cast<uint32_t>(item.fileId));
    out += kNumbersSize;
  }
}

std::vector<CDndPlaylistItem> ReadPlaylistData(const void* data, size_t length) {
  std::vector<CDndPlaylistItem> items;
  const auto* in = static_cast<const unsigned char*>(data);
  const unsigned char* const end = in + length;
  while (in < end) {
    const auto* zero = static_cast<const unsigned char*>(std::memchr(in, 0, static_cast<size_t>(end - in)));
    // Parsing stops when no zero byte is left, or when fewer than 8 bytes follow it, so a
    // truncated last item is dropped.
    if (!zero || static_cast<size_t>(end - zero - 1) < kNumbersSize) break;
    CDndPlaylistItem item;
    item.name.assign(reinterpret_cast<const char*>(in), static_cast<size_t>(zero - in));
    item.sourceRow = static_cast<int32_t>(LoadLE32(zero + 1));
    item.fileId = static_cast<int32_t>(LoadLE32(zero + 5));
    items.push_back(std::move(item));
    in = zero + 1 + kNumbersSize;
  }
  return items;
}

bool DropItemsValid(const std::vector<CDndPlaylistItem>& items, long rowCount) {
  if (items.empty()) return true;
  // The first item decides the kind; a mix of database and playlist items fails.
  if (items.front().sourceRow < 0) {
    for (const CDndPlaylistItem& item : items)
      if (item.sourceRow != -1) return false;
    return true;
  }
  long previous = -1;
  for (const CDndPlaylistItem& item : items) {
    // Strictly ascending order also rejects duplicate rows.
    if (item.sourceRow <= previous || item.sourceRow >= rowCount) return false;
    previous = item.sourceRow;
  }
  return true;
}

MoveRequest PlanDrop(const std::vector<CDndPlaylistItem>& items, long hoverRow, long rowCount) {
  MoveRequest move;
  // A valid hovered row puts the items below it; otherwise they go at the end.
  long insertAt = hoverRow >= 0 && hoverRow < rowCount ? hoverRow + 1 : rowCount;
  if (!items.empty() && items.front().sourceRow >= 0) {
    // Ascending rows: after i removals above it, item i has moved up by i.
    for (size_t i = 0; i < items.size(); ++i) {
      const long row = items[i].sourceRow - static_cast<long>(i);
      // Example: items from rows 1 and 3, hoverRow 4, rowCount 6. insertAt starts at 5. The first
      // item removes row 1, and insertAt becomes 4. The second item removes row 3-1=2, and
      // insertAt becomes 3. The items are then inserted at 3 and 4, which is just below the former
      // row 4.
      if (row < insertAt) --insertAt;
      move.removals.push_back(static_cast<int32_t>(row));
    }
  }
  for (const CDndPlaylistItem& item : items)
    move.insertions.push_back({static_cast<int32_t>(insertAt++), item.fileId});
  return move;
}
