#include <gtest/gtest.h>

#include "station/stream/CommandLine.h"

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, HonoursQuotesAndKeepsThePlaceholderValueInOneArgument) {
  struct Case {
    const char* text;
    const char* value;
    Args expected;
  } cases[] = {
      {"madplay -R 44100 -o raw:- \"@T@\"", "/m/a b.mp3",
       {"madplay", "-R", "44100", "-o", "raw:-", "/m/a b.mp3"}},
      {"x -t \"@T@\" -", "", {"x", "-t", "", "-"}},  // empty title stays an argument
      {"x  \t y", "v", {"x", "y"}},
      {"x pre@T@post", "V", {"x", "preVpost"}},
      // Whatever the value holds stays in its argument and is not expanded again.
      {"x \"@T@\"", "a\" b $(rm -rf /) `id` ; | @T@", {"x", "a\" b $(rm -rf /) `id` ; | @T@"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text, c.value), c.expected) << c.text;
}

TEST(JoinCommandLine, QuotesWhatNeedsIt) {
  EXPECT_EQ(JoinCommandLine({"lame", "-b", "192", "a b", ""}), "lame -b 192 \"a b\" \"\"");
}

}  // namespace
