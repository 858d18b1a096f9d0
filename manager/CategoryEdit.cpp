/*
 * Builds the sub category masks that tags carry for a main category, and changes a tag's mask or
 * rating while reporting whether its tagged state flipped.
 */
#include "manager/CategoryEdit.h"

#include "core/Cmp3Category.h"
#include "core/Cmp3Tag.h"

uint32_t SubCategoryBit(const Cmp3SubCategory& sub) {
  // The id is taken modulo 32 to fit a 32-bit mask: id 5 gives 0x20, and id 37 gives the same bit.
  return uint32_t{1} << (static_cast<unsigned>(sub.id) % 32u);
}

uint32_t AllSubCategoryBits(const Cmp3MainCategory& main) {
  uint32_t bits = 0;
  for (int i = 0; i < main.subCategories.GetCount(); ++i)
    bits |= SubCategoryBit(*main.subCategories.GetAt(i));
  return bits;
}

CategoryMasks SelectionMasks(const std::vector<const Cmp3Tag*>& tags, uint8_t mainId) {
  CategoryMasks masks;
  // With no tags both masks stay 0, not the all-ones start value of all.
  if (tags.empty()) return masks;
  // all starts with every bit set, so the AND keeps only bits every tag has. For masks 0110 and
  // 0011: all 0010, any 0111, some 0101.
  uint32_t all = ~uint32_t{0};
  uint32_t any = 0;
  for (const Cmp3Tag* tag : tags) {
    const uint32_t mask = tag->categories.GetSubMask(mainId);
    all &= mask;
    any |= mask;
  }
  masks.all = all;
  masks.some = any & ~all;
  return masks;
}

namespace {
int TaggedChange(bool before, bool after) {
  return before == after ? 0 : (after ? 1 : -1);
}
}  // namespace

int SetTagBits(Cmp3Tag& tag, uint8_t mainId, uint32_t bits, bool set) {
  // The tagged state is read before and after the change, so the caller can adjust a tagged count
  // by the result.
  const bool before = tag.IsTagged();
  tag.categories.SetSubMask(mainId, ChangeMask(tag.categories.GetSubMask(mainId), bits, set));
  return TaggedChange(before, tag.IsTagged());
}

int SetTagRating(Cmp3Tag& tag, uint8_t rating) {
  const bool before = tag.IsTagged();
  tag.rating = rating;
  return TaggedChange(before, tag.IsTagged());
}

int CommonRating(const std::vector<const Cmp3Tag*>& tags) {
  if (tags.empty()) return 0;
  // Every tag is compared with the first tag's rating; one mismatch gives -1.
  const int first = tags.front()->rating;
  for (const Cmp3Tag* tag : tags)
    if (tag->rating != first) return -1;
  return first;
}
