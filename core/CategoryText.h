#pragma once
// What the category text (".zubcat" files and the block inside a database file) can carry: the
// writer refuses, and the reader refuses at load, whatever would not read back as written.
#include <string>

#include "core/Cmp3Category.h"
#include "core/PtrArray.h"

// Why a category line with this name and id could not be written and read back the same
// (a line break, a trailing blank, a line over 4095 characters); empty when it can.
std::string CategoryNameProblem(const std::string& name, int id, bool isMain);

// The id and name of one category; empty when they can be written.
std::string MainCategoryProblem(const Cmp3MainCategory& main);
std::string SubCategoryProblem(const Cmp3SubCategory& sub);

// The refusals of counts over MAX_MAIN_CATEGORIES and MAX_SUB_CATEGORIES.
std::string TooManyMains(int count);
std::string TooManySubs(const Cmp3MainCategory& main);

// The whole tree: ids, names and counts: main ids 0 to 255, sub ids 0 to 31, at most 256 main and 32 sub
// categories in each. Empty when the tree can be written.
std::string CategoryTreeProblem(const PtrArray<Cmp3MainCategory>& mains);

// Throws Exception(ERR_CATEGORY_STRUCTURE, what is wrong) unless the tree can be written.
void CheckCategoryTree(const PtrArray<Cmp3MainCategory>& mains);
