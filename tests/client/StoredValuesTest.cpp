// What a closing zubPlayer writes back into a settings file that another program (zubAdmin, or
// the user by hand) changed while it ran.
#include <gtest/gtest.h>

#include <optional>

#include "client/StoredValues.h"
#include "platform/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

class StoredValuesTest : public ::testing::Test, public PrivateSettings {};

// base: the value as zubPlayer read it at start; now: its value at close; file: what the file
// holds at close (nullopt: nothing).
TEST_F(StoredValuesTest, AValueZubPlayerDidNotChangeKeepsWhatTheFileHolds) {
  const struct {
    const char* name;
    const char* base;
    const char* now;
    std::optional<std::string> file;
    std::string kept;
  } cases[] = {
      {"StreamUrl", "http://localhost:8000", "http://localhost:8000", "http://127.0.0.1:8100", "http://127.0.0.1:8100"},
      {"Timer", "45", "90", "45", "90"},                // changed in zubPlayer only
      {"Port", "9898", "4000", "9000", "4000"},         // changed on both sides: the user's latest act
      {"Server", "localhost", "localhost", std::nullopt, "localhost"},  // the file lacks it
      {"Mountpoint", "stream", "stream", "stream", "stream"},
      {"Password", "616263", "616263", "", ""},         // emptied outside is a value too
  };
  StoredValues base, now;
  {
    Settings file("zubPlayer");
    for (const auto& c : cases) {
      base.emplace_back(c.name, c.base);
      now.emplace_back(c.name, c.now);
      if (c.file) file.Write(c.name, *c.file);
    }
    file.Write("Other", "kept");  // a value zubPlayer does not know
  }
  {
    Settings closing("zubPlayer");
    WriteChangedValues(closing, now, base);
  }
  const Settings after("zubPlayer");
  for (const auto& c : cases) EXPECT_EQ(after.ReadFrom(Settings::USER, c.name), c.kept) << c.name;
  EXPECT_EQ(after.ReadFrom(Settings::USER, "Other"), "kept");
}

}  // namespace
