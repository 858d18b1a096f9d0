#pragma once
// The little JSON that mpv's IPC channel speaks: commands go out as one line each, replies and
// events come back as one line each.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes as a quoted JSON string: '"', '\\' and control characters are escaped; every other
// byte goes as it is, so a file name that is not UTF-8 reaches mpv unchanged.
std::string JsonQuote(std::string_view bytes);

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of that name of an object; null when absent or not an object.
  const JsonValue* Get(std::string_view name) const;
  // The member's text, or "" when it is absent or not a string.
  std::string Text(std::string_view name) const;
  // The member's number as an integer, or fallback when it is absent or not a number.
  long long Integer(std::string_view name, long long fallback) const;
};

// Parses one whole JSON text; false for anything malformed, trailing or nested deeper than 64.
bool ParseJson(std::string_view text, JsonValue& out);
