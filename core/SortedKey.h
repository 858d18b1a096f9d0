#pragma once
// How a sorted container orders its elements. SortedKey<T>::Compare(a, b) answers <0, 0 or >0.
// Model classes specialise SortedKey for their own types next to their declaration (or pass their
// own key policy as the template argument).
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

// Byte order over the shorter length; when equal there, the shorter text sorts first.
inline int CompareBytes(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
  const std::size_t n = aLength < bLength ? aLength : bLength;
  if (n != 0) {
    const int r = std::memcmp(a, b, n);
    if (r != 0) return r;
  }
  return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

inline int CompareBytes(const std::string& a, const std::string& b) {
  return CompareBytes(a.data(), a.size(), b.data(), b.size());
}

template <class T, class Enable = void>
struct SortedKey;  // no default order: an element type must name its key

// Strings: case-sensitive byte order.
template <>
struct SortedKey<std::string> {
  static int Compare(const std::string& a, const std::string& b) { return CompareBytes(a, b); }
};

// Numbers: their own (signed or unsigned) order.
template <class T>
struct SortedKey<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static int Compare(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }
};
