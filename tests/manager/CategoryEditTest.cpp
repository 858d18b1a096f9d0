/*
 * Tests the helpers that turn a selection of tags into tick and partial states and that change one
 * tag's sub category bits or rating. SetTagBits and SetTagRating return 1 when a tag becomes
 * tagged, -1 when it stops being tagged, and 0 otherwise; a tag counts as tagged only with both a
 * nonzero rating and some category. SubCategoryBit and ChangeMask build and apply the 32-bit sub
 * category masks.
 */
#include "manager/CategoryEdit.h"

#include <gtest/gtest.h>

#include "core/Cmp3Category.h"
#include "core/Cmp3Tag.h"

namespace {

TEST(CategoryEditTest, MasksShowCommonBitsTickedAndPartialBitsGreen) {
  Cmp3Tag a("a.mp3", 1, 0, 0), b("b.mp3", 1, 0, 0), c("c.mp3", 0, 0, 0);
  a.categories.SetSubMask(0, 0b011);
  b.categories.SetSubMask(0, 0b110);
  CategoryMasks masks = SelectionMasks({&a, &b}, 0);
  // all is the AND of the masks, 0b011 & 0b110 = 0b010; some is their OR without those bits, 0b111
  // & ~0b010 = 0b101.
  EXPECT_EQ(masks.all, 0b010u);
  EXPECT_EQ(masks.some, 0b101u);
  // A tag without the main category makes every bit partial.
  masks = SelectionMasks({&a, &c}, 0);
  EXPECT_EQ(masks.all, 0u);
  EXPECT_EQ(masks.some, 0b011u);
  masks = SelectionMasks({}, 0);
  EXPECT_EQ(masks.all, 0u);
  EXPECT_EQ(masks.some, 0u);
}

TEST(CategoryEditTest, BitsChangeTheTaggedState) {
  Cmp3Tag tag("a.mp3", 2, 0, 0);
  // The tag already has rating 2, so its first category bit makes it tagged.
  EXPECT_EQ(SetTagBits(tag, 3, 0b1, true), 1);  // rated and now categorised
  EXPECT_EQ(SetTagBits(tag, 4, 0b1, true), 0);
  EXPECT_EQ(SetTagBits(tag, 3, 0b1, false), 0);  // main 4 still there
  EXPECT_EQ(SetTagBits(tag, 4, 0b1, false), -1);
  // The cleared main category is gone, not left with an empty mask.
  EXPECT_TRUE(tag.categories.IsEmpty());
}

TEST(CategoryEditTest, RatingChangesTheTaggedState) {
  Cmp3Tag tag("a.mp3", 0, 0, 0);
  tag.categories.SetSubMask(0, 1);
  EXPECT_EQ(SetTagRating(tag, 4), 1);
  EXPECT_EQ(SetTagRating(tag, 2), 0);
  Cmp3Tag bare("b.mp3", 0, 0, 0);
  EXPECT_EQ(SetTagRating(bare, 4), 0);  // no categories: still untagged
}

TEST(CategoryEditTest, CommonRatingAndSubCategoryBits) {
  Cmp3Tag a("a", 3, 0, 0), b("b", 3, 0, 0), c("c", 5, 0, 0);
  EXPECT_EQ(CommonRating({}), 0);
  EXPECT_EQ(CommonRating({&a, &b}), 3);
  // Ratings 3 and 5 differ, so -1 marks a mixed selection; an empty one gives 0.
  EXPECT_EQ(CommonRating({&a, &c}), -1);

  Cmp3MainCategory main("Genre", 0);
  main.subCategories.Add(new Cmp3SubCategory("x", 0));
  main.subCategories.Add(new Cmp3SubCategory("y", 31));
  main.subCategories.Add(new Cmp3SubCategory("z", 33));  // hand-written id beyond 31 wraps
  EXPECT_EQ(SubCategoryBit(*main.subCategories.GetAt(1)), 0x80000000u);
  // Ids 0, 31 and 33 give bits 0x1, 0x80000000 and, as 33 wraps to 1, 0x2.
  EXPECT_EQ(AllSubCategoryBits(main), 0x80000003u);
  EXPECT_EQ(ChangeMask(0b1010, 0b0110, true), 0b1110u);
  // Clearing works as 0b1010 & ~0b0110.
  EXPECT_EQ(ChangeMask(0b1010, 0b0110, false), 0b1000u);
}

}  // namespace
