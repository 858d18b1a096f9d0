#pragma once
// Reading UTF-8 strictly: texts are bytes, UTF-8 by convention, and whatever shows or logs them
// must tell the bytes that form characters from those that do not.
#include <cstddef>
#include <string_view>

// One character: its code point and its length in bytes; length 0 when no valid sequence
// starts at that byte (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a code point above U+10FFFF).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (left < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// The longest start of text, at most max bytes long, that cuts no character in two.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t max) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t length = DecodeUtf8(text, end).length;
    const std::size_t next = end + (length ? length : 1);
    if (next > max) break;
    end = next;
  }
  return text.substr(0, end);
}
