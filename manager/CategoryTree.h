#pragma once
// The category manager's edits of a category tree and of the marks that refer to it, without
// windows. Tags refer to categories by id only: reordering, sorting and renaming never touch a
// tag; deleting a category and moving a sub category's marks rewrite tags, the current filter and
// the presets, so that an id given again later never inherits old marks.
#include <cstdint>
#include <string>

#include "core/Cmp3Category.h"
#include "core/PtrArray.h"

class mp3DataBase;

// The smallest id no main category (of the database) or sub category (of main) uses; -1 when
// all 256 or 32 are taken.
int SmallestFreeMainId(const mp3DataBase& db);
int SmallestFreeSubId(const Cmp3MainCategory& main);

// Files per category: counts[id] is the number of tags (not unassigned ones) with an entry for
// that main id, or whose entry for main has the sub category's bit.
void CountMainFiles(const mp3DataBase& db, long (&counts)[256]);
void CountSubFiles(const mp3DataBase& db, const Cmp3MainCategory& main, long (&counts)[32]);

// Sorts by name, ignoring the letter case of ASCII letters.
void SortMainCategories(PtrArray<Cmp3MainCategory>& list);
void SortSubCategories(PtrArray<Cmp3SubCategory>& list);

// Removes the category at that row with every mark of it: in tags, unassigned tags, the current
// filter and the presets.
void DeleteMainCategory(mp3DataBase& db, int mainRow);
void DeleteSubCategory(mp3DataBase& db, int mainRow, int subRow);

// For every tag with sub category sourceSub of sourceMain: that mark goes, and the tag gets
// targetSub of targetMain instead. The target is read after the source is cleared, so a move
// within one main category works and a move onto itself changes nothing.
void MoveSubCategoryMarks(mp3DataBase& db, uint8_t sourceMain, int sourceSub, uint8_t targetMain,
                          int targetSub);
