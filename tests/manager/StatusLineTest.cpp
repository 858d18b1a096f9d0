/*
 * A table of cases checks FormatStatusLine: each case's counts and size go in, and the whole line
 * must match exactly. The numbers trace the formatting. 5000 MB divided by 1024 gives 4.88 GB,
 * while 1023 MB stays in MB and 1024 becomes 1.00 GB. Tagged is total minus untagged, as in 2000 -
 * 500 = 1500 (75%). The filter flag picks "filter view" over "file view". The name field only
 * gives each case its test name.
 */
#include "manager/StatusLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table; shown, megabytes, filterView, total and untagged go to FormatStatusLine in
// that order, and expected is the exact string it must return.
struct StatusCase {
  const char* name;
  long shown, megabytes;
  bool filterView;
  long total, untagged;
  const char* expected;
};

class StatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, FormatsCountsSizeAndShares) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(FormatStatusLine(c.shown, c.megabytes, c.filterView, c.total, c.untagged), c.expected);
}

// The fourth case passes 2 * 1024 * 1024 MB, which must show as 2.00 TB; the last passes a zero
// total and must show 0% rather than divide by zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLineTest,
    ::testing::Values(
        StatusCase{"ManyFilesInGigabytes", 1200, 5000, false, 2000, 500,
                   "  1200 files (4.88 GB) in file view of 2000 total   [1500 tagged (75%) / 500 untagged]"},
        StatusCase{"FilterViewJustUnderAGigabyte", 3, 1023, true, 10, 0,
                   "  3 files (1023.00 MB) in filter view of 10 total   [10 tagged (100%) / 0 untagged]"},
        StatusCase{"ThreeFilesOneGigabyte", 3, 1024, false, 3, 3,
                   "  3 files (1.00 GB) in file view of 3 total   [0 tagged (0%) / 3 untagged]"},
        StatusCase{"OneFileInTerabytes", 1, 1024L * 1024 * 2, false, 1, 0,
                   "  1 files (2.00 TB) in file view of 1 total   [1 tagged (100%) / 0 untagged]"},
        // An empty database: no division by zero.
        StatusCase{"EmptyDatabase", 0, 0, false, 0, 0,
                   "  0 files (0.00 MB) in file view of 0 total   [0 tagged (0%) / 0 untagged]"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
