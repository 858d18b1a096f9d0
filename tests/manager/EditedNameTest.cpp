// The bytes a renamed file gets from what the rename dialogs show and what the user typed there.
#include "manager/EditedName.h"

#include <gtest/gtest.h>

#include "gui/TextConvert.h"

namespace {

// "café" in Latin-1 (not UTF-8) and in UTF-8; both show as café.
const std::string kLatin1 = "caf\xe9";
const std::string kUtf8 = "caf\xc3\xa9";

// An edit in a rename dialog: the old name, what the user typed (UTF-8) and the bytes the file
// gets, which must show as typed.
struct EditCase {
  const char* what;
  std::string old;
  std::string typed;
  std::string name;
};

template <size_t N>
void ExpectEdits(const EditCase (&cases)[N]) {
  for (const EditCase& c : cases) {
    EXPECT_EQ(EditedName(c.old, ToWx(c.typed)), c.name) << c.what;
    EXPECT_EQ(ToWx(c.name), ToWx(c.typed)) << c.what << ": the name shows as typed";
  }
}

TEST(EditedNameTest, WhatTheUserLeftAsItWasKeepsItsBytes) {
  const EditCase cases[] = {
      {"not UTF-8, unchanged", kLatin1 + ".mp3", kUtf8 + ".mp3", kLatin1 + ".mp3"},
      {"UTF-8, unchanged", kUtf8 + ".mp3", kUtf8 + ".mp3", kUtf8 + ".mp3"},
      {"not UTF-8, a part added", kLatin1 + ".mp3", kUtf8 + " - live.mp3", kLatin1 + " - live.mp3"},
      {"not UTF-8, the odd letter replaced", kLatin1 + ".mp3", "cafe.mp3", "cafe.mp3"},
      {"not UTF-8, a letter beyond Latin-1 typed", kLatin1 + ".mp3", kUtf8 + " \xc3\xbc\xe2\x82\xac.mp3",
       kLatin1 + " \xc3\xbc\xe2\x82\xac.mp3"},
      {"UTF-8, a part added", kUtf8 + ".mp3", kUtf8 + "!.mp3", kUtf8 + "!.mp3"},
      {"typed anew", kLatin1 + ".mp3", "other.ogg", "other.ogg"},
  };
  ExpectEdits(cases);
}

// A stray byte shows as one letter, a UTF-8 sequence of two or more bytes as one letter too: in a
// name that has both, the letters the edit left alone still stand for their own bytes.
TEST(EditedNameTest, EveryUnchangedLetterKeepsItsBytesWhateverItsEncoding) {
  const std::string eUtf8 = "\xc3\xa9", eLatin1 = "\xe9";  // both show as é
  const std::string mixed = "mixed " + eUtf8 + "t" + eLatin1 + " song.mp3";
  const std::string latin1 = eLatin1 + "t" + eLatin1 + " song.mp3";
  const std::string utf8 = eUtf8 + "t" + eUtf8 + " song\xe2\x82\xac.mp3";
  const EditCase cases[] = {
      {"mixed, end", mixed, "mixed \xc3\xa9t\xc3\xa9 tune.mp3", "mixed " + eUtf8 + "t" + eLatin1 + " tune.mp3"},
      {"mixed, start", mixed, "Mixed \xc3\xa9t\xc3\xa9 song.mp3", "Mixed " + eUtf8 + "t" + eLatin1 + " song.mp3"},
      {"mixed, middle", mixed, "mixed \xc3\xa9T\xc3\xa9 song.mp3", "mixed " + eUtf8 + "T" + eLatin1 + " song.mp3"},
      {"mixed, a letter beyond Latin-1 typed", mixed, "mixed \xc3\xa9t\xc3\xa9 \xe2\x82\xac.mp3",
       "mixed " + eUtf8 + "t" + eLatin1 + " \xe2\x82\xac.mp3"},
      {"mixed, the stray byte replaced", mixed, "mixed \xc3\xa9te song.mp3", "mixed " + eUtf8 + "te song.mp3"},
      {"mixed, beside the stray byte", mixed, "mixed \xc3\xa9tx\xc3\xa9 song.mp3",
       "mixed " + eUtf8 + "tx" + eLatin1 + " song.mp3"},
      {"Latin-1, start", latin1, "X\xc3\xa9t\xc3\xa9 song.mp3", "X" + eLatin1 + "t" + eLatin1 + " song.mp3"},
      {"Latin-1, middle", latin1, "\xc3\xa9T\xc3\xa9 song.mp3", eLatin1 + "T" + eLatin1 + " song.mp3"},
      {"Latin-1, end", latin1, "\xc3\xa9t\xc3\xa9 tune.mp3", eLatin1 + "t" + eLatin1 + " tune.mp3"},
      {"UTF-8, start", utf8, "X\xc3\xa9t\xc3\xa9 song\xe2\x82\xac.mp3", "X" + utf8},
      {"UTF-8, middle", utf8, "\xc3\xa9t\xc3\xa9 tune\xe2\x82\xac.mp3", eUtf8 + "t" + eUtf8 + " tune\xe2\x82\xac.mp3"},
      {"UTF-8, end", utf8, "\xc3\xa9t\xc3\xa9 song\xe2\x82\xac.ogg", eUtf8 + "t" + eUtf8 + " song\xe2\x82\xac.ogg"},
      // Taking out what stood between two stray bytes would join them into the UTF-8 é: the
      // letters at the seam are written as shown, the rest keeps its bytes.
      {"stray bytes that would join", eLatin1 + "a\xc3X\xa9" "b.mp3", eUtf8 + "a\xc3\x83\xc2\xa9" "b.mp3",
       eLatin1 + "a\xc3\x83\xc2\xa9" "b.mp3"},
  };
  ExpectEdits(cases);
  EXPECT_EQ(GroupRenamedName(mixed, "song", "tune"), "mixed " + eUtf8 + "t" + eLatin1 + " tune.mp3");
  EXPECT_EQ(GroupRenamedName(mixed, "", "01 "), "01 " + mixed);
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
