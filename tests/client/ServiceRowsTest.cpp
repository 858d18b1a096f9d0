// The cells of the Services dialog's rows.
#include <gtest/gtest.h>

#include "client/ServiceRows.h"
#include "protocol/Protocol.h"

namespace {

using Cells = std::array<std::string, SERVICE_COLUMN_COUNT>;

TEST(ServiceRowsTest, EachFieldIsShownAsTheDialogNamesIt) {
  const struct {
    ServiceRecord record;
    Cells cells;
  } cases[] = {
      {{"kitchen", 0, "den", "10.0.0.2 ", 12, 1, TIMER_STOP, 30},
       {"kitchen", "running", "den", "10.0.0.2 ", "12", "yes", "on", "30"}},
      {{"garden", 1, "", "", 0, 0, TIMER_OFF, NO_TIMER_MINUTES},
       {"garden", "idle", "<none>", "<orphaned>", "0", "no", "off", "n/a"}},
      {{"attic", 7, "pc", "1.2.3.4 ", 1, 2, TIMER_SHUTDOWN, 0},
       {"attic", "running", "pc", "1.2.3.4 ", "1", "no", "on, shutdown", "0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceRowTexts(c.record), c.cells) << c.record.name;
}

}  // namespace
