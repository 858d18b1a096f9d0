/*
 * Checks how Exception builds its display text from an error code and a detail string, and that a
 * CriticalException can be caught as an Exception. Also checks the default behaviour of the Player
 * base class and that Player destroys the notification adapter it is given.
 */
#include <gtest/gtest.h>

#include "core/Exception.h"
#include "core/Player.h"

TEST(Exception, TextJoinsMessageAndDetail) {
  struct Case { int code; std::string detail; std::string text; };
  // Ordinary codes give the code's message, a blank line, then the detail, even when the detail is
  // empty; ERR_DETAIL_ONLY gives the detail alone.
  const Case cases[] = {
      {ERR_FILE_OPEN, "File: /a/b.zubdb", "Could not open or create the file\n\nFile: /a/b.zubdb"},
      {ERR_CATEGORY_STRUCTURE, "", "Category File Structure Invalid\n\n"},
      {ERR_DETAIL_ONLY, "Can not find or open the directory 'x'.", "Can not find or open the directory 'x'."},
      {ERR_DB_VERSION, "", "mp3 database version incompatible\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exception(c.code, c.detail).GetText(), c.text) << c.code;
}

TEST(Exception, CriticalIsCaughtAsException) {
  try {
    throw CriticalException(ERR_OUT_OF_MEMORY);
  } catch (const Exception& e) {
    EXPECT_EQ(e.code, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(e.GetText(), "Out of Memory\n\n");
  }
}

namespace {
// Counts its own destruction, so the test can see that Player deletes the adapter passed to its
// constructor.
struct CountingAdapter : PlayerNotificationAdapter {
  explicit CountingAdapter(int* deleted) : deleted(deleted) {}
  ~CountingAdapter() override { ++*deleted; }
  int* deleted;
};
}  // namespace

TEST(Player, BaseBehaviour) {
  int deleted = 0;
  {
    Player p(new CountingAdapter(&deleted));
    EXPECT_EQ(p.GetName(), "<unknown>");
    EXPECT_FALSE(p.Play());
    EXPECT_TRUE(p.IsConnected());
    EXPECT_EQ(p.GetState(), PLAYER_STOPPED);
    EXPECT_EQ(p.GetFile(), nullptr);
    p.SetFile("/m/one.mp3");
    // SetFile(nullptr) keeps the previous file, while a new non-null path replaces it.
    p.SetFile(nullptr);
    EXPECT_STREQ(p.GetFile(), "/m/one.mp3");
    p.SetFile("/m/two.mp3");
    EXPECT_STREQ(p.GetFile(), "/m/two.mp3");
  }
  // The adapter was destroyed exactly once, when the Player left the inner scope.
  EXPECT_EQ(deleted, 1);
}
