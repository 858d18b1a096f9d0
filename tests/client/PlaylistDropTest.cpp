// What a drop on the playlist does: the "Playlist" data format, the check of dropped data, and
// the removals and insertions a drop sends and makes.
#include <gtest/gtest.h>

#include "client/DraggedRows.h"
#include "client/PlaylistDrop.h"

namespace {

// The playlist A..E, with file ids 10..14.
const std::vector<std::string> kPlaylist = {"A", "B", "C", "D", "E"};

std::vector<CDndPlaylistItem> FromPlaylist(std::initializer_list<int32_t> rows) {
  std::vector<CDndPlaylistItem> items;
  for (int32_t row : rows) items.push_back({kPlaylist[static_cast<size_t>(row)], row, 10 + row});
  return items;
}

// The list as the server (and the window) leave it after the move.
std::vector<std::string> Moved(std::vector<std::string> rows, const std::vector<CDndPlaylistItem>& items,
                               const MoveRequest& move) {
  for (int32_t r : move.removals) rows.erase(rows.begin() + r);
  for (size_t i = 0; i < move.insertions.size(); ++i)
    rows.insert(rows.begin() + move.insertions[i].position, items[i].name);
  return rows;
}

struct DropCase {
  const char* name;
  std::vector<CDndPlaylistItem> items;
  long hoverRow;
  std::vector<int32_t> removals;
  std::vector<Insertion> insertions;
  std::vector<std::string> after;
};

TEST(PlaylistDropTest, ADropRemovesThenInsertsBelowTheRowUnderThePointer) {
  const std::vector<CDndPlaylistItem> fromDatabase = {{"x", -1, 70}, {"y", -1, 71}};
  const DropCase cases[] = {
      {"rows 2 and 3 onto row 0", FromPlaylist({2, 3}), 0, {2, 2}, {{1, 12}, {2, 13}}, {"A", "C", "D", "B", "E"}},
      {"rows 0 and 1 onto row 3", FromPlaylist({0, 1}), 3, {0, 0}, {{2, 10}, {3, 11}}, {"C", "D", "A", "B", "E"}},
      {"a row onto itself", FromPlaylist({2}), 2, {2}, {{2, 12}}, kPlaylist},
      {"the last row below the rows", FromPlaylist({4}), -1, {4}, {{4, 14}}, kPlaylist},
      {"rows 0 and 4 below the rows", FromPlaylist({0, 4}), -1, {0, 3}, {{3, 10}, {4, 14}},
       {"B", "C", "D", "A", "E"}},
      {"database rows below the rows", fromDatabase, -1, {}, {{5, 70}, {6, 71}},
       {"A", "B", "C", "D", "E", "x", "y"}},
      {"database rows onto row 2", fromDatabase, 2, {}, {{3, 70}, {4, 71}}, {"A", "B", "C", "x", "y", "D", "E"}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DropItemsValid(c.items, 5));
    const MoveRequest move = PlanDrop(c.items, c.hoverRow, 5);
    EXPECT_EQ(move.removals, c.removals);
    EXPECT_EQ(move.insertions, c.insertions);
    EXPECT_EQ(Moved(kPlaylist, c.items, move), c.after);
  }
  // Database rows onto an empty playlist.
  EXPECT_EQ(PlanDrop(fromDatabase, -1, 0).insertions, (std::vector<Insertion>{{0, 70}, {1, 71}}));
}

// Dropped data may come from any program; it is used only when it names this playlist's rows.
TEST(PlaylistDropTest, DataThatDoesNotFitThePlaylistIsRefused) {
  const struct {
    const char* name;
    std::vector<CDndPlaylistItem> items;
  } refused[] = {
      {"a row beyond the last", {{"A", 0, 10}, {"F", 5, 15}}},
      {"a negative row other than -1", {{"A", -7, 10}}},
      {"rows descending", {{"C", 2, 12}, {"A", 0, 10}}},
      {"a row twice", {{"B", 1, 11}, {"B", 1, 11}}},
      {"playlist and database rows mixed", {{"A", 0, 10}, {"x", -1, 70}}},
      {"database and playlist rows mixed", {{"x", -1, 70}, {"A", 0, 10}}},
  };
  for (const auto& c : refused) EXPECT_FALSE(DropItemsValid(c.items, 5)) << c.name;
  EXPECT_TRUE(DropItemsValid({}, 0));
  EXPECT_FALSE(DropItemsValid(FromPlaylist({0}), 0));
}

TEST(PlaylistDropTest, TheFormatIsNameZeroAndTwoLittleEndianNumbers) {
  const std::vector<CDndPlaylistItem> one = {{"abc", -1, 7}};
  ASSERT_EQ(PlaylistDataSize(one), 12u);
  std::string bytes(12, '?');
  WritePlaylistData(one, bytes.data());
  EXPECT_EQ(bytes, std::string("abc\0\xFF\xFF\xFF\xFF\x07\0\0\0", 12));

  const std::vector<CDndPlaylistItem> two = {{"song one.mp3", 3, 0x01020304}, {"", 4, -2}};
  std::string data(PlaylistDataSize(two), '\0');
  EXPECT_EQ(data.size(), 12u + 1 + 8 + 1 + 8);
  WritePlaylistData(two, data.data());
  EXPECT_EQ(ReadPlaylistData(data.data(), data.size()), two);
  EXPECT_TRUE(ReadPlaylistData(nullptr, 0).empty());
}

TEST(PlaylistDropTest, AnItemCutShortByTheEndOfTheDataIsLeftOut) {
  const std::vector<CDndPlaylistItem> two = {{"a", 0, 1}, {"b", 1, 2}};
  std::string data(PlaylistDataSize(two), '\0');
  WritePlaylistData(two, data.data());
  for (size_t cut : {size_t{1}, size_t{4}, size_t{10}}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadPlaylistData(data.data(), data.size() - cut), std::vector<CDndPlaylistItem>{two[0]});
  }
  // A name without its zero byte.
  EXPECT_TRUE(ReadPlaylistData("abc", 3).empty());
}

// A drag from the playlist runs while pushes delete songs that finished from the top and append
// new ones: at the drop the dragged entries are where those rows left them, and one that left
// the queue meanwhile is not moved. The move then puts exactly the dragged entries below the row
// under the pointer.
TEST(PlaylistDropTest, ADragFollowsItsEntriesThroughTheRowsChangedDuringIt) {
  const std::vector<CDndPlaylistItem> dragged = FromPlaylist({1, 3});  // B and D
  DraggedRows drag(dragged);
  drag.RowDeleted(0);   // A finished
  drag.RowInserted(4);  // F appended
  std::vector<CDndPlaylistItem> now = drag.Follow(dragged);
  EXPECT_EQ(now, (std::vector<CDndPlaylistItem>{{"B", 0, 11}, {"D", 2, 13}}));
  const std::vector<std::string> shown = {"B", "C", "D", "E", "F"};
  EXPECT_EQ(Moved(shown, now, PlanDrop(now, 3, 5)), (std::vector<std::string>{"C", "E", "B", "D", "F"}));

  drag.RowDeleted(0);  // B finished too
  now = drag.Follow(dragged);
  EXPECT_EQ(now, (std::vector<CDndPlaylistItem>{{"D", 1, 13}}));

  // Dropped data that is not this drag's stays as it came (and is checked as any other).
  const std::vector<CDndPlaylistItem> other = {{"X", 3, 99}};
  EXPECT_EQ(drag.Follow(other), other);
  drag.AllDeleted();
  EXPECT_TRUE(drag.Follow(dragged).empty());
}

}  // namespace
