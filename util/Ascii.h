#pragma once
// ASCII case folding, never by locale: names, extensions and options are UTF-8 bytes, and only
// the letters A-Z have another case here.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr unsigned char ToLowerAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
inline constexpr char ToLowerAscii(char c) {
  return static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
}
inline constexpr unsigned char ToUpperAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline std::string ToLowerAscii(std::string text) {
  for (char& c : text) c = ToLowerAscii(c);
  return text;
}

// Byte order with the letters folded: negative, 0 or positive.
inline int CompareNoCaseAscii(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = ToLowerAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = ToLowerAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCaseAscii(a, b) == 0;
}

inline bool StartsWithNoCaseAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}
