#include "manager/StatusLine.h"

#include <cstdio>

std::string FormatStatusLine(long shownCount, long shownMegabytes, bool filterView, long total,
                             long untaggedCount) {
  const long tagged = total - untaggedCount;
  // Integer percent, rounded down: 150 tagged of 200 gives 75, and an empty database gives 0
  // instead of dividing by zero.
  const long percent = total == 0 ? 0 : tagged * 100 / total;
  double size = static_cast<double>(shownMegabytes);
  const char* unit = "MB";
  // Units step up only above 1023: 1023 MB stays MB, and 2048 MB shows as 2.00 GB.
  if (size > 1023) {
    size /= 1024;
    unit = "GB";
    if (size > 1023) {
      size /= 1024;
      unit = "TB";
    }
  }
  // snprintf cuts the text at 255 characters should it grow longer.
  char text[256];
  std::snprintf(text, sizeof text,
                "  %ld files (%.2f %s) in %s view of %ld total   [%ld tagged (%ld%%) / %ld untagged]",
                shownCount, size, unit, filterView ? "filter" : "file", total, tagged, percent,
                untaggedCount);
  return text;
}
