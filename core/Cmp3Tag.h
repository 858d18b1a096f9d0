#pragma once
// Tags (rating and categories of one file name) and their common base with filters.
#include <cstdint>
#include <string>

#include "core/CCategoryContainer.h"
#include "core/SortedKey.h"

class Stream;
class Cmp3File;

class Cmp3TagBase {
public:
  Cmp3TagBase(const std::string& name, uint8_t rating, uint16_t reserved1, uint16_t reserved2)
      : name(name), rating(rating), reserved1(reserved1), reserved2(reserved2) {}
  // Reads a tag base record: name, rating, reserved1, reserved2.
  explicit Cmp3TagBase(Stream& stream);
  Cmp3TagBase(const Cmp3TagBase&) = default;
  Cmp3TagBase& operator=(const Cmp3TagBase&) = default;

  virtual void Write(Stream& stream) const;

  std::string name;
  uint8_t rating;  // 1 best .. 6 worst, 0 unrated; for a filter the highest rating that passes
  uint16_t reserved1;
  uint16_t reserved2;

protected:
  ~Cmp3TagBase() = default;  // never deleted through the base
};

class Cmp3Tag final : public Cmp3TagBase {
public:
  Cmp3Tag(const std::string& name, uint8_t rating, uint16_t reserved1, uint16_t reserved2)
      : Cmp3TagBase(name, rating, reserved1, reserved2) {}
  // Reads a tag record: the base fields, then the category set.
  explicit Cmp3Tag(Stream& stream);
  Cmp3Tag(const Cmp3Tag&) = delete;
  Cmp3Tag& operator=(const Cmp3Tag&) = delete;

  void Write(Stream& stream) const override;

  // Tagged: at least one category and a rating.
  bool IsTagged() const { return rating != 0 && !categories.IsEmpty(); }

  Cmp3File* file = nullptr;  // not owned
  CCategoryContainer categories;
};

// Tags are ordered by name, case-sensitive.
template <>
struct SortedKey<Cmp3Tag> {
  static int Compare(const Cmp3Tag& a, const Cmp3Tag& b) { return CompareBytes(a.name, b.name); }
  static int Compare(const Cmp3Tag& a, const std::string& name) { return CompareBytes(a.name, name); }
};
