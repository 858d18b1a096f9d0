/*
 * Keeps a category set as owned CCategory entries in an array sorted by main id, looked up by
 * binary key. It reads and writes a set as a one-byte count followed by id and mask pairs, and
 * compares a filter's set with a tag's set. SetSubMask never stores an entry with an empty mask,
 * and Read adds every entry through it, so loaded sets keep that rule as well.
 */
#include "core/CCategoryContainer.h"

#include <memory>

#include "core/Stream.h"

CCategoryContainer::CCategoryContainer() : items(new SortedPtrArray<CCategory>(4)) {}

CCategoryContainer::~CCategoryContainer() { delete items; }

uint32_t CCategoryContainer::GetSubMask(uint8_t mainId) const {
  const int i = items->FindKey(mainId);
  // An absent main id reads as mask 0, which is the same as an entry with no sub categories.
  return i < 0 ? 0 : items->GetAt(i)->subMask;
}

void CCategoryContainer::SetSubMask(uint8_t mainId, uint32_t mask) {
  const int i = items->FindKey(mainId);
  if (i >= 0) {
    if (mask != 0)
      items->GetAt(i)->subMask = mask;
    else
      items->RemoveAt(i);
  } else if (mask != 0) {
    items->Insert(std::make_unique<CCategory>(mainId, mask));
  }
}

void CCategoryContainer::CopyFrom(const CCategoryContainer& other) {
  // Without this check, copying a set onto itself would clear the source before reading from it.
  if (&other == this) return;
  items->Clear();
  for (int i = 0; i < other.items->GetCount(); ++i) {
    const CCategory* c = other.items->GetAt(i);
    // Append is enough because the other set is already sorted and unique, so its order carries
    // over unchanged.
    items->Append(std::make_unique<CCategory>(c->mainId, c->subMask));
  }
}

void CCategoryContainer::Read(Stream& stream) {
  items->Clear();
  // The count is a single byte, so a record holds at most 255 entries.
  const int count = stream.ReadByte();
  for (int i = 0; i < count; ++i) {
    const uint8_t mainId = stream.ReadByte();
    const uint32_t mask = stream.ReadULong();
    // Foreign or damaged files may be unsorted, repeat a main id or carry empty masks: keep the
    // set sorted and unique, and lose no sub category.
    if (mask != 0) SetSubMask(mainId, GetSubMask(mainId) | mask);
  }
}

void CCategoryContainer::Write(Stream& stream) const {
  const int count = items->GetCount();
  // The count is one byte; a larger set would be read back as a different one.
  if (count > 255) throw Exception(ERR_FILE_WRITE, "File: " + stream.GetPath());
  stream.WriteByte(static_cast<uint8_t>(count));
  for (int i = 0; i < count; ++i) {
    const CCategory* c = items->GetAt(i);
    stream.WriteByte(c->mainId);
    stream.WriteULong(c->subMask);
  }
}

ECategoryMatch CCategoryContainer::Match(const CCategoryContainer& tagCategories,
                                         bool anyMode) const {
  const SortedPtrArray<CCategory>& f = *items;
  const SortedPtrArray<CCategory>& t = *tagCategories.items;
  const int fCount = f.GetCount();
  const int tCount = t.GetCount();
  // An empty filter set matches nothing, whatever the tag holds.
  if (fCount == 0) return MATCH_NONE;
  bool all = true, some = false, common = false;
  int i = 0, j = 0;
  // Walks both sorted lists at once, advancing whichever side has the smaller main id. A filter id
  // that the tag lacks clears all, and a tag id that the filter lacks is skipped.
  while (i < fCount) {
    if (j >= tCount) {
      all = false;  // the tag lacks the remaining main categories
      break;
    }
    const CCategory* fc = f.GetAt(i);
    const CCategory* tc = t.GetAt(j);
    if (fc->mainId < tc->mainId) {
      all = false;
      ++i;
    } else if (fc->mainId > tc->mainId) {
      ++j;
    } else {
      common = true;
      // Example: filter mask 0b0110 and tag mask 0b0011 give x = 0b0010, a partial overlap.
      // Without anyMode the result is MATCH_SOME at once; in anyMode the walk goes on.
      const uint32_t x = fc->subMask & tc->subMask;
      if (x == fc->subMask) {
        some = true;
      } else if (x == 0) {
        all = false;
        // In anyMode, a shared main category with no shared sub category ends the whole match as
        // MATCH_NONE.
        if (anyMode && fc->subMask != 0) return MATCH_NONE;
      } else {
        all = false;
        some = true;
        if (!anyMode) return MATCH_SOME;
      }
      ++i;
      ++j;
    }
  }
  // MATCH_ALL needs at least one shared main id and every filter entry fully covered by the tag.
  if (common && all) return MATCH_ALL;
  return some ? MATCH_SOME : MATCH_NONE;
}
