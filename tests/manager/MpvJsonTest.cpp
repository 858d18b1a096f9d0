// The JSON of mpv's IPC channel: what we send must arrive as the same bytes, and what mpv says
// must be read, or refused when it is not JSON.
#include <gtest/gtest.h>

#include "manager/MpvJson.h"

namespace {

// One case: the raw bytes, and the exact quoted text JsonQuote must give for them.
struct QuoteCase {
  const char* name;
  std::string bytes;
  std::string quoted;
};

class JsonQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuoteTest, QuotesAndReadsBackToTheSameBytes) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(JsonQuote(c.bytes), c.quoted);
  JsonValue back;
  // Parsing the quoted text must give back a string value holding the original bytes, so quoting
  // loses nothing.
  ASSERT_TRUE(ParseJson(JsonQuote(c.bytes), back));
  EXPECT_EQ(back.kind, JsonValue::String);
  EXPECT_EQ(back.text, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonQuoteTest,
    ::testing::Values(QuoteCase{"Plain", "/music/a b.mp3", "\"/music/a b.mp3\""},
                      QuoteCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      QuoteCase{"ControlCharacters", std::string("a\nb\tc\x01", 6),
                                "\"a\\u000ab\\u0009c\\u0001\""},
                      QuoteCase{"Utf8", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
                      QuoteCase{"NotUtf8", "caf\xe9", "\"caf\xe9\""},
                      QuoteCase{"Empty", "", "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MpvJson, ReadsRepliesAndEvents) {
  JsonValue v;
  ASSERT_TRUE(ParseJson(R"({"data":{"playlist_entry_id":12},"request_id":7,"error":"success"})", v));
  EXPECT_EQ(v.Integer("request_id", 0), 7);
  EXPECT_EQ(v.Text("error"), "success");
  ASSERT_NE(v.Get("data"), nullptr);
  EXPECT_EQ(v.Get("data")->Integer("playlist_entry_id", -1), 12);

  // Whitespace around the text is allowed, and an escaped surrogate pair must be joined into one
  // four-byte UTF-8 sequence.
  ASSERT_TRUE(ParseJson(R"( {"event":"client-message","args":["a\u00e9\ud83c\udfb5",true,null,-1.5e1]} )", v));
  const JsonValue* args = v.Get("args");
  ASSERT_NE(args, nullptr);
  ASSERT_EQ(args->items.size(), 4u);
  EXPECT_EQ(args->items[0].text, "a\xc3\xa9\xf0\x9f\x8e\xb5");
  EXPECT_TRUE(args->items[1].boolean);
  EXPECT_EQ(args->items[2].kind, JsonValue::Null);
  // -1.5e1 is read as the number -15.
  EXPECT_EQ(args->items[3].number, -15);
  // Text gives an empty string for a missing key, and Integer gives the caller's default when the
  // value is not a number.
  EXPECT_EQ(v.Text("missing"), "");
  EXPECT_EQ(v.Integer("event", 5), 5);  // not a number
}

TEST(MpvJson, RefusesWhatIsNotOneJsonText) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Refused texts: empty, unclosed object, trailing comma, missing comma, unterminated string,
  // unknown escape, lone high surrogate, two texts in a row, cut-off literal, a lone minus,
  // nesting 100 arrays deep, and a raw newline inside a string.
  for (const std::string& text :
       {std::string(""), std::string("{"), std::string("{\"a\":1,}"), std::string("[1 2]"),
        std::string("\"open"), std::string("\"bad \\x escape\""), std::string("\"\\ud800\""),
        std::string("{} {}"), std::string("tru"), std::string("-"), deep,
        std::string("\"raw\nline\"")}) {
    JsonValue v;
    EXPECT_FALSE(ParseJson(text, v)) << text;
  }
}

}  // namespace
