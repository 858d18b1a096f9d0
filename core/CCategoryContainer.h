#pragma once
// A set of categories: entries (main id, sub mask) kept sorted by main id.
#include <cstdint>

#include "core/SortedKey.h"
#include "core/SortedPtrArray.h"

class Stream;

enum ECategoryMatch { MATCH_ALL = 0, MATCH_SOME = 1, MATCH_NONE = 2 };

// Index into a filter's three category sets.
enum ECategorySet { CATEGORY_SET_ALL = 0, CATEGORY_SET_INCLUDE = 1, CATEGORY_SET_EXCLUDE = 2 };

class CCategory {
public:
  CCategory(uint8_t mainId, uint32_t subMask) : mainId(mainId), subMask(subMask) {}

  uint8_t mainId;
  uint32_t subMask;  // bit n set: sub category n
};

template <>
struct SortedKey<CCategory> {
  static int Compare(const CCategory& a, const CCategory& b) { return Compare(a, b.mainId); }
  static int Compare(const CCategory& a, uint8_t mainId) {
    return a.mainId < mainId ? -1 : (a.mainId > mainId ? 1 : 0);
  }
};

class CCategoryContainer {
public:
  CCategoryContainer();
  CCategoryContainer(const CCategoryContainer&) = delete;
  CCategoryContainer& operator=(const CCategoryContainer&) = delete;
  virtual ~CCategoryContainer();

  // Replaces the entries by a category set record (byte count, then mainId + mask per entry).
  virtual void Read(Stream& stream);
  virtual void Write(Stream& stream) const;
  // Replaces the entries by copies of the other's entries.
  virtual void CopyFrom(const CCategoryContainer& other);

  uint32_t GetSubMask(uint8_t mainId) const;
  // Inserts, overwrites or (mask 0) removes the entry of mainId.
  void SetSubMask(uint8_t mainId, uint32_t mask);

  // Compares this (a filter's) set with a tag's categories; anyMode for the include set.
  ECategoryMatch Match(const CCategoryContainer& tagCategories, bool anyMode) const;

  int GetCount() const { return items->GetCount(); }
  bool IsEmpty() const { return items->GetCount() == 0; }
  const CCategory& GetAt(int index) const { return *items->GetAt(index); }
  void Clear() { items->Clear(); }

  SortedPtrArray<CCategory>* items;
};
