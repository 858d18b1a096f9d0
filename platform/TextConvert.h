#pragma once
// Conversions between the UTF-8 bytes of the core, the wire and the settings, and wxString.
// Bytes that are not valid UTF-8 are shown as Latin-1 rather than dropped.
#include <string>

#include <wx/string.h>

inline wxString ToWx(const std::string& text) {
  wxString s = wxString::FromUTF8(text.data(), text.size());
  if (s.empty() && !text.empty()) s = wxString(text.data(), wxConvISO8859_1, text.size());
  return s;
}

inline std::string FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.ToUTF8();
  return std::string(utf8.data(), utf8.length());
}
