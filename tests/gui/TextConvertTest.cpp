#include "gui/TextConvert.h"

#include <gtest/gtest.h>

namespace {

// What a window shows of each text: its characters, each byte that is not part of one as its
// Latin-1 letter, and never nothing (GTK takes UTF-8: a text that does not convert is blank).
TEST(TextConvertTest, EveryByteIsShown) {
  const struct {
    const char* name;
    std::string bytes;
    const wchar_t* shown;
  } cases[] = {
      {"UTF-8", "Bj\xC3\xB6rk - J\xC3\xB3ga \xE2\x82\xAC \xF0\x9F\x8E\xB5.mp3", L"Bj\u00f6rk - J\u00f3ga \u20ac \U0001F3B5.mp3"},
      {"Latin-1", "caf\xE9.mp3", L"caf\u00e9.mp3"},
      {"UTF-8 and a Latin-1 byte", "Bj\xC3\xB6rk \xE9t\xE9", L"Bj\u00f6rk \u00e9t\u00e9"},
      {"cut short", "Bj\xC3", L"Bj\u00c3"},
      {"stray continuation byte", "a\x80z", L"a\u0080z"},
      {"surrogate", "a\xED\xA0\x80z", L"a\u00ed\u00a0\u0080z"},
      {"overlong", "a\xE0\x80\x80z", L"a\u00e0\u0080\u0080z"},
      {"above U+10FFFF", "a\xF4\x90\x80\x80z", L"a\u00f4\u0090\u0080\u0080z"},
      {"empty", "", L""},
  };
  for (const auto& c : cases) {
    const wxString shown = ToWx(c.bytes);
    EXPECT_EQ(shown, wxString(c.shown)) << c.name;
    EXPECT_EQ(shown.ToUTF8().length() == 0, c.bytes.empty()) << c.name;
  }
}

TEST(TextConvertTest, Utf8RoundTrips) {
  const std::string utf8 = "Bj\xC3\xB6rk - J\xC3\xB3ga \xF0\x9F\x8E\xB5.mp3";
  EXPECT_EQ(FromWx(ToWx(utf8)), utf8);
  EXPECT_EQ(FromWx(ToWx(std::string("a\0b", 3))), std::string("a\0b", 3));
}

}  // namespace
