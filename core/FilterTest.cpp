/*
 * Decides whether one tag passes a filter. With categories on, the rating and then the three
 * category sets must each pass before the name pattern is tried; otherwise only the name pattern
 * decides.
 */
#include "core/FilterTest.h"

bool FilterTest(const CFilter& filter, const Cmp3Tag& tag, const WildcardPattern& pattern,
                bool withCategories) {
  if (withCategories) {
    // The rating first: it lies in the tag itself, the categories take further memory reads.
    if (tag.rating == 0 || tag.rating > filter.rating || tag.categories.IsEmpty()) return false;
    // An empty set puts no condition on the tag, so each set is tested only when it holds
    // something.
    const CCategoryContainer& all = filter.categorySets[CATEGORY_SET_ALL];
    if (!all.IsEmpty() && all.Match(tag.categories, false) != MATCH_ALL) return false;
    const CCategoryContainer& include = filter.categorySets[CATEGORY_SET_INCLUDE];
    if (!include.IsEmpty() && include.Match(tag.categories, true) == MATCH_NONE) return false;
    const CCategoryContainer& exclude = filter.categorySets[CATEGORY_SET_EXCLUDE];
    if (!exclude.IsEmpty() && exclude.Match(tag.categories, false) != MATCH_NONE) return false;
  }
  // Reached with categories on only when every category test passed.
  return pattern.Match(tag.name);
}
