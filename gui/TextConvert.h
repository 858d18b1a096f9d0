#pragma once
// The one conversion between the UTF-8 bytes of the core, the wire and the settings, and
// wxString. Bytes that form no character are shown as their Latin-1 letters rather than
// dropped, and nothing is passed on that GTK could not show (surrogates, overlong forms).
#include <string>
#include <string_view>

#include <wx/string.h>

#include "util/Utf8.h"

// The letter that ToWx shows for the bytes at `at`: a UTF-8 character, or one stray byte.
inline Utf8Char ShownLetter(std::string_view text, std::size_t at) {
  const Utf8Char c = DecodeUtf8(text, at);
  return c.length ? c : Utf8Char{static_cast<unsigned char>(text[at]), 1};
}

inline wxString ToWx(const std::string& text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = ShownLetter(text, at);
    shown += static_cast<wchar_t>(c.code);
    at += c.length;
  }
  return wxString(shown);
}

inline std::string FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.ToUTF8();
  return std::string(utf8.data(), utf8.length());
}
