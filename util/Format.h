#pragma once
// printf-style formatting into a string, cut at 4095 bytes: the bound of every log line; and the
// \xHH form in which a log line shows a byte it must not carry as it is.
#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string FormatTextV(const char* format, va_list args) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

__attribute__((format(printf, 1, 2))) inline std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

inline void AppendByteEscape(std::string& out, unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}
