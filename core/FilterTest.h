#pragma once
// The one filter test of the system: zubStation's view and zubManager's list both call it.
#include "core/CFilter.h"
#include "core/Cmp3Tag.h"
#include "core/WildcardPattern.h"

// Passes when the tag is tagged, its rating is at most the filter's, the three category sets
// agree (all: every selected sub present; include: one shared and none contradicted; exclude:
// none shared) and the name matches pattern. withCategories false checks the pattern alone.
bool FilterTest(const CFilter& filter, const Cmp3Tag& tag, const WildcardPattern& pattern,
                bool withCategories);
