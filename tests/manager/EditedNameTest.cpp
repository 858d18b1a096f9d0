// The bytes a renamed file gets from what the rename dialogs show and what the user typed there.
#include "manager/EditedName.h"

#include <gtest/gtest.h>

#include "gui/TextConvert.h"

namespace {

// "café" in Latin-1 (not UTF-8) and in UTF-8; both show as café.
const std::string kLatin1 = "caf\xe9";
const std::string kUtf8 = "caf\xc3\xa9";

TEST(EditedNameTest, WhatTheUserLeftAsItWasKeepsItsBytes) {
  struct Case {
    const char* what;
    std::string old;
    std::string typed;  // UTF-8, as the user typed it
    std::string name;   // the bytes the file gets
  } cases[] = {
      {"not UTF-8, unchanged", kLatin1 + ".mp3", kUtf8 + ".mp3", kLatin1 + ".mp3"},
      {"UTF-8, unchanged", kUtf8 + ".mp3", kUtf8 + ".mp3", kUtf8 + ".mp3"},
      {"not UTF-8, a part added", kLatin1 + ".mp3", kUtf8 + " - live.mp3", kLatin1 + " - live.mp3"},
      {"not UTF-8, the odd letter replaced", kLatin1 + ".mp3", "cafe.mp3", "cafe.mp3"},
      {"not UTF-8, a letter beyond Latin-1 typed", kLatin1 + ".mp3", kUtf8 + " \xc3\xbc\xe2\x82\xac.mp3",
       kLatin1 + " \xc3\xbc\xe2\x82\xac.mp3"},
      {"UTF-8, a part added", kUtf8 + ".mp3", kUtf8 + "!.mp3", kUtf8 + "!.mp3"},
      {"typed anew", kLatin1 + ".mp3", "other.ogg", "other.ogg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditedName(c.old, ToWx(c.typed)), c.name) << c.what;
    EXPECT_EQ(ToWx(c.name), ToWx(c.typed)) << c.what << ": the name shows as typed";
  }
}

TEST(EditedNameTest, AGroupRenameFindsThePatternInTheNameAsShown) {
  struct Case {
    const char* what;
    std::string old, pattern, replacement, name;
  } cases[] = {
      {"OK without an edit", kLatin1 + ".mp3", kUtf8 + ".mp3", kUtf8 + ".mp3", kLatin1 + ".mp3"},
      {"a plain pattern", "Track1 " + kLatin1 + ".mp3", "Track", "Artist - Track", "Artist - Track1 " + kLatin1 + ".mp3"},
      {"the odd letter as pattern", kLatin1 + ".mp3", "\xc3\xa9", "e", "cafe.mp3"},
      {"in front", kLatin1 + ".mp3", "", "X_", "X_" + kLatin1 + ".mp3"},
      {"not found", kLatin1 + ".mp3", "Track", "X", kLatin1 + ".mp3"},
      {"UTF-8", "Track1 " + kUtf8 + ".mp3", kUtf8, "bar", "Track1 bar.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GroupRenamedName(c.old, ToWx(c.pattern), ToWx(c.replacement)), c.name) << c.what;
}

}  // namespace
