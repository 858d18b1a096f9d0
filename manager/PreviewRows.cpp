/*
 * Chooses rows for preview playback; both choosers go through PickRandomRow when shuffling and
 * through Wrap at the end.
 */
#include "manager/PreviewRows.h"

#include <cmath>

int PickRandomRow(int avoid, int rows, const RandomDraw& draw) {
  if (rows <= 1) return 0;
  for (;;) {
    // With 4 rows, a draw of 0.6 gives row 2; the clamp covers rows * draw rounding up to rows.
    int row = static_cast<int>(std::floor(rows * draw()));
    if (row >= rows) row = rows - 1;
    if (row != avoid) return row;
  }
}

namespace {
// Out-of-range rows become 0: after the last of 10 rows, row 10 wraps to 0, and a start row of -1
// also gives 0.
int Wrap(int row, int rows) { return row < 0 || row >= rows ? 0 : row; }
}  // namespace

int ChooseStartRow(int lastSelectedRow, bool shuffle, int rows, const RandomDraw& draw) {
  int row = lastSelectedRow;
  if (shuffle) row = PickRandomRow(row, rows, draw);
  return Wrap(row, rows);
}

int ChooseNextRow(int playingRow, int lastSelectedRow, bool shuffle, int rows,
                  const RandomDraw& draw) {
  int row = playingRow < 0 ? lastSelectedRow : playingRow + 1;
  if (shuffle) row = PickRandomRow(row, rows, draw);
  return Wrap(row, rows);
}
