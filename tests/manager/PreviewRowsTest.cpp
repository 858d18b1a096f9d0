// Which row a preview plays: in list order, at random, and never stuck on a one-row list.
#include <gtest/gtest.h>

#include <vector>

#include "manager/PreviewRows.h"

namespace {

// Draws the given reals in turn, and counts them.
struct Draws {
  std::vector<double> values;
  size_t used = 0;
  RandomDraw Function() {
    return [this] { return values.at(used++); };
  }
};

struct RowCase {
  const char* name;
  bool next;  // false: the start row of Play; true: the next row
  int playingRow, lastSelectedRow;
  bool shuffle;
  int rows;
  std::vector<double> draws;
  int expected;
  size_t drawsUsed;
};

class PreviewRowsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(PreviewRowsTest, ChoosesTheRow) {
  const RowCase& c = GetParam();
  Draws draws{c.draws};
  const int row = c.next ? ChooseNextRow(c.playingRow, c.lastSelectedRow, c.shuffle, c.rows,
                                         draws.Function())
                         : ChooseStartRow(c.lastSelectedRow, c.shuffle, c.rows, draws.Function());
  EXPECT_EQ(row, c.expected);
  EXPECT_EQ(draws.used, c.drawsUsed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewRowsTest,
    ::testing::Values(
        RowCase{"PlayTakesTheSelectedRow", false, -1, 3, false, 5, {}, 3, 0},
        RowCase{"PlayWithoutSelectionTakesRowZero", false, -1, -1, false, 5, {}, 0, 0},
        // 0.61 x 5 = row 3 is the selected row: drawn again.
        RowCase{"ShuffledPlayNeverTakesTheSelectedRow", false, -1, 3, true, 5, {0.61, 0.1}, 0, 2},
        RowCase{"NextFollowsThePlayingRow", true, 2, 0, false, 5, {}, 3, 0},
        RowCase{"NextWithoutPlayingRowFollowsTheSelection", true, -1, 1, false, 5, {}, 1, 0},
        RowCase{"NextOnTheLastRowWraps", true, 4, 0, false, 5, {}, 0, 0},
        // The row after 2 is 3: the draw of 3 is thrown away, the current row 2 may come again.
        RowCase{"ShuffledNextAvoidsTheFollowingRow", true, 2, 0, true, 5, {0.7, 0.5}, 2, 2},
        RowCase{"OneRowShuffledPlayTakesItWithoutDrawing", false, -1, 0, true, 1, {}, 0, 0},
        RowCase{"OneRowShuffledNextTakesIt", true, 0, 0, true, 1, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickRandomRow, ReachesEveryRowButTheAvoidedOne) {
  std::vector<int> seen(4, 0);
  double x = 0.01;
  RandomDraw draw = [&x] {
    x += 0.0737;
    if (x >= 1) x -= 1;
    return x;
  };
  for (int i = 0; i < 400; ++i) ++seen.at(static_cast<size_t>(PickRandomRow(2, 4, draw)));
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_EQ(seen[2], 0);
  EXPECT_GT(seen[3], 0);
}

}  // namespace
