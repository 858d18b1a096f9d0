#pragma once
// Which list row a preview plays: the start row of Play and the next row at the end of a song,
// in list order or at random. draw gives a real number strictly between 0 and 1.
#include <functional>

using RandomDraw = std::function<double()>;

// A random row of 0 .. rows - 1 other than avoid; with one row that row, as no other exists.
int PickRandomRow(int avoid, int rows, const RandomDraw& draw);
// Play: the last selected row, or a random other one with shuffle; row 0 when there is none.
int ChooseStartRow(int lastSelectedRow, bool shuffle, int rows, const RandomDraw& draw);
// End of a song or Next: the row after the playing one (the last selected row when none plays),
// or a random row other than that one with shuffle; past the end it wraps to row 0.
int ChooseNextRow(int playingRow, int lastSelectedRow, bool shuffle, int rows,
                  const RandomDraw& draw);
