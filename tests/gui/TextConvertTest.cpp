#include "gui/TextConvert.h"

#include <gtest/gtest.h>

TEST(TextConvertTest, Utf8RoundTripsAndOtherBytesShowAsLatin1) {
  const std::string utf8 = "Bj\xC3\xB6rk - J\xC3\xB3ga.mp3";
  EXPECT_EQ(ToWx(utf8), wxString(L"Bj\u00f6rk - J\u00f3ga.mp3"));
  EXPECT_EQ(FromWx(ToWx(utf8)), utf8);
  // A name written by another system in Latin-1 is shown, not dropped.
  EXPECT_EQ(ToWx("caf\xE9.mp3"), wxString(L"caf\u00e9.mp3"));
  EXPECT_EQ(ToWx(""), wxString());
}
