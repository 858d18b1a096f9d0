/*
 * Checks category matching at two levels: CCategoryContainer::Match, which compares a filter's
 * main-id-to-sub-mask entries with a tag's and reports all, some or no overlap, and FilterTest,
 * which joins a CFilter's name pattern, rating and three category sets against one Cmp3Tag. Cases
 * are tables filled through Fill and S, and each failure names its case. The fixture keeps one tag
 * with subs 1 and 2 under A and sub 0 under B; each test changes the filter or the tag before
 * calling Passes.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/FilterTest.h"

namespace {

// Two main ids with A below B, so a case can put an extra main either before or after the shared
// one.
constexpr uint8_t A = 3, B = 9;

// The mask of the given sub ids.
constexpr uint32_t S(std::initializer_list<int> subs) {
  uint32_t mask = 0;
  // Each sub id sets its own bit, so S({1, 2}) is 0b110 = 6; sub ids must stay within 0 to 31 to
  // fit the 32-bit mask.
  for (int sub : subs) mask |= 1u << sub;
  return mask;
}

using Entries = std::vector<std::pair<uint8_t, uint32_t>>;

// Applies the entries in the given order, one SetSubMask call per main id.
void Fill(CCategoryContainer& set, const Entries& entries) {
  for (const auto& [mainId, mask] : entries) set.SetSubMask(mainId, mask);
}

}  // namespace

// In any mode, a main that both share without a common sub gives MATCH_NONE even when another main
// matches, and mains the tag lacks are skipped. The last case uses 200, which is negative as a
// signed byte, so a signed compare would put it before 5.
TEST(CategoryMatch, MergeWalkResults) {
  struct Case {
    const char* what;
    Entries filter;
    Entries tag;
    bool anyMode;
    ECategoryMatch expected;
  } cases[] = {
      {"all: tag has every sub and more", {{A, S({1, 2})}}, {{A, S({1, 2, 3})}}, false, MATCH_ALL},
      {"all: extra main after", {{A, S({1})}, {B, S({1})}}, {{A, S({1})}}, false, MATCH_SOME},
      {"all: extra main before", {{A, S({1})}, {B, S({1})}}, {{B, S({1})}}, false, MATCH_SOME},
      {"all: part of the subs", {{A, S({1, 2})}}, {{A, S({1})}}, false, MATCH_SOME},
      {"all: no common main", {{A, S({1})}}, {{B, S({1})}}, false, MATCH_NONE},
      {"all: common main, no common sub", {{A, S({1})}}, {{A, S({2})}}, false, MATCH_NONE},
      {"include: shared main without common sub", {{A, S({1})}, {B, S({2})}}, {{A, S({4})}, {B, S({2})}}, true, MATCH_NONE},
      {"include: missing main does not matter", {{A, S({1})}, {B, S({2})}}, {{B, S({2})}}, true, MATCH_SOME},
      {"include: part of the subs", {{A, S({1, 2})}}, {{A, S({2, 5})}}, true, MATCH_SOME},
      {"exclude: nothing shared", {{A, S({1})}}, {{A, S({2})}}, false, MATCH_NONE},
      {"exclude: one shared", {{A, S({1})}}, {{A, S({1, 2})}}, false, MATCH_ALL},
      {"tag without categories", {{A, S({1})}}, {}, false, MATCH_NONE},
      {"empty set", {}, {{A, S({1})}}, true, MATCH_NONE},
      {"main ids compare unsigned", {{200, S({0})}}, {{5, S({0})}, {200, S({0})}}, false, MATCH_ALL},
  };
  for (const Case& c : cases) {
    CCategoryContainer filter, tag;
    Fill(filter, c.filter);
    Fill(tag, c.tag);
    EXPECT_EQ(filter.Match(tag, c.anyMode), c.expected) << c.what;
  }
}

class FilterTestFixture : public ::testing::Test {
protected:
  // The second constructor argument is the rating: the filter's 6 lets every tagged rating
  // through, and the tag starts at 2.
  FilterTestFixture() : filter("*", 6, 0, 0), tag("Song.MP3", 2, 0, 0) {
    Fill(tag.categories, {{A, S({1, 2})}, {B, S({0})}});
  }
  bool Passes(const char* pattern = "*", bool withCategories = true) {
    return FilterTest(filter, tag, WildcardPattern(pattern), withCategories);
  }
  CFilter filter;
  Cmp3Tag tag;
};

// The loop fits a rule that a tag passes when its rating is at most the filter's: with filter 6,
// all of 1 to 6 pass; with filter 1, only 1 does.
TEST_F(FilterTestFixture, EmptySetsPassEveryTaggedTagWithinTheRating) {
  EXPECT_TRUE(Passes());
  for (int rating = 1; rating <= 6; ++rating) {
    tag.rating = static_cast<uint8_t>(rating);
    filter.rating = 6;
    EXPECT_TRUE(Passes()) << rating;
    filter.rating = 1;
    EXPECT_EQ(Passes(), rating == 1) << rating;
  }
}

// A rating of 0 or an empty category container fails only when categories are checked. The
// lowercase pattern that still matches "Song.MP3" shows that the name test ignores case.
TEST_F(FilterTestFixture, UntaggedTagsFailOnlyTheCategorySteps) {
  tag.rating = 0;
  EXPECT_FALSE(Passes());
  EXPECT_TRUE(Passes("*", false));
  tag.rating = 2;
  tag.categories.Clear();
  EXPECT_FALSE(Passes());
  EXPECT_TRUE(Passes("song.mp3", false));
}

// Against the tag's 0x6 under A and 0x1 under B: ALL passes only when the tag has every selected
// sub, INCLUDE only when one sub is shared, and EXCLUDE only when none is. With categories off,
// every case passes.
TEST_F(FilterTestFixture, EachSetDecides) {
  struct Case {
    ECategorySet set;
    uint8_t mainId;
    uint32_t mask;
    bool passes;
  } cases[] = {
      {CATEGORY_SET_ALL, A, 0x6, true},          // every selected sub present
      {CATEGORY_SET_ALL, A, 0xE, false},         // sub 3 missing
      {CATEGORY_SET_ALL, 50, 0x1, false},        // main missing
      {CATEGORY_SET_INCLUDE, A, 0x9, false},     // subs 0 and 3: none shared
      {CATEGORY_SET_INCLUDE, B, 0x3, true},      // sub 0 shared
      {CATEGORY_SET_INCLUDE, 50, 0x1, false},    // nothing shared
      {CATEGORY_SET_EXCLUDE, A, 0x10, true},     // nothing shared
      {CATEGORY_SET_EXCLUDE, B, 0x1, false},     // sub 0 shared
  };
  for (const Case& c : cases) {
    CFilter f("*", 6, 0, 0);
    f.categorySets[c.set].SetSubMask(c.mainId, c.mask);
    EXPECT_EQ(FilterTest(f, tag, WildcardPattern("*"), true), c.passes)
        << c.set << " " << int(c.mainId) << " " << c.mask;
    EXPECT_TRUE(FilterTest(f, tag, WildcardPattern("*"), false));
  }
}

// The name pattern is checked whether or not categories are.
TEST_F(FilterTestFixture, PatternAlwaysApplies) {
  EXPECT_TRUE(Passes("song*"));
  EXPECT_TRUE(Passes("*.mp3"));
  EXPECT_FALSE(Passes("*.ogg"));
  EXPECT_FALSE(Passes("*.ogg", false));
}
