#pragma once
// A filter or preset: name wildcard, highest rating and three category sets.
#include <cstdint>
#include <string>

#include "core/CCategoryContainer.h"
#include "core/Cmp3Tag.h"
#include "core/SortedKey.h"
#include "util/Ascii.h"

class Stream;

class CFilter final : public Cmp3TagBase {
public:
  CFilter(const std::string& pattern, uint8_t maxRating, uint16_t reserved1, uint16_t reserved2)
      : Cmp3TagBase(pattern, maxRating, reserved1, reserved2) {}
  // Reads a filter record: base fields, presetName, then the sets all, include, exclude.
  explicit CFilter(Stream& stream);
  CFilter(const CFilter& other);
  CFilter& operator=(const CFilter&) = delete;

  void Write(Stream& stream) const override;
  void SetPresetName(const std::string& newName) { presetName = newName; }

  CCategoryContainer categorySets[3];  // indexed by ECategorySet
  std::string presetName;              // empty unless the filter is a preset
};

// Presets are ordered by presetName, ASCII letters folded.
template <>
struct SortedKey<CFilter> {
  static int Compare(const CFilter& a, const CFilter& b) {
    return CompareNoCaseAscii(a.presetName, b.presetName);
  }
  static int Compare(const CFilter& a, const std::string& presetName) {
    return CompareNoCaseAscii(a.presetName, presetName);
  }
};
