#pragma once
// Category masks and ratings of tags as the category pages and the rating choice edit them.
#include <cstdint>
#include <vector>

class Cmp3Tag;
class Cmp3MainCategory;
class Cmp3SubCategory;

// The bit of a sub category in a mask.
uint32_t SubCategoryBit(const Cmp3SubCategory& sub);
// The bits of every sub category of a main category.
uint32_t AllSubCategoryBits(const Cmp3MainCategory& main);

// What the check boxes of one main category show for a group of tags: ticked where every tag has
// the bit, green where some but not all have it.
struct CategoryMasks {
  uint32_t all = 0;
  uint32_t some = 0;
};
CategoryMasks SelectionMasks(const std::vector<const Cmp3Tag*>& tags, uint8_t mainId);

inline uint32_t ChangeMask(uint32_t mask, uint32_t bits, bool set) {
  return set ? (mask | bits) : (mask & ~bits);
}

// Changes of a tag's tagged state: +1 it became tagged, -1 untagged, 0 unchanged.
int SetTagBits(Cmp3Tag& tag, uint8_t mainId, uint32_t bits, bool set);
int SetTagRating(Cmp3Tag& tag, uint8_t rating);

// The rating shared by all tags; 0 when there are none; -1 when they differ.
int CommonRating(const std::vector<const Cmp3Tag*>& tags);
