#pragma once
// The text of the main window's status line.
#include <string>

// "  N files (S.SS U) in <view> view of T total   [G tagged (P%) / U untagged]"; the size is
// given in whole MiB and shown in MB, GB or TB.
std::string FormatStatusLine(long shownCount, long shownMegabytes, bool filterView, long total,
                             long untaggedCount);
