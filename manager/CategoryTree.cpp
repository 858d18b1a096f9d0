/*
 * Edits the category tree and the marks that point into it. Deleting first reads the row's id,
 * clears that id's bits in every category set through ForEachCategorySet, and only then removes
 * the row, so no set keeps a mark for an id that may be handed out again. The smallest-free-id
 * searches supply ids for new categories. The counts feed the Files column of the manager's lists.
 * Sorting reorders rows only.
 */
#include "manager/CategoryTree.h"

#include "core/SortedKey.h"
#include "core/mp3DataBase.h"
#include "util/Ascii.h"

namespace {

// Same modulo-32 bit as SubCategoryBit.
uint32_t Bit(int subId) { return uint32_t{1} << (static_cast<unsigned>(subId) % 32u); }

// Every category set that can mark a category: tags, unassigned tags, the filters.
template <class Change>
void ForEachCategorySet(mp3DataBase& db, Change change) {
  // Order: tags, unassigned tags, the current filter's sets, then every set of every preset.
  for (int i = 0; i < db.tags->GetCount(); ++i) change(db.tags->GetAt(i)->categories);
  for (int i = 0; i < db.unassignedTags.GetCount(); ++i) change(db.unassignedTags.GetAt(i)->categories);
  for (CCategoryContainer& set : db.currentFilter->categorySets) change(set);
  for (int i = 0; i < db.presets.GetCount(); ++i)
    for (CCategoryContainer& set : db.presets.GetAt(i)->categorySets) change(set);
}

// The exchange sort of the category manager: each position takes the smallest of the rest.
template <class T>
void SortByName(PtrArray<T>& list) {
  // Each later item that compares smaller is swapped into position i. For b, C, a: i=0 swaps b and
  // a (a, C, b), then i=1 swaps C and b (a, b, C).
  for (int i = 0; i + 1 < list.GetCount(); ++i)
    for (int j = i + 1; j < list.GetCount(); ++j)
      if (CompareNoCaseAscii(list.GetAt(i)->name, list.GetAt(j)->name) > 0) list.Swap(i, j);
}

}  // namespace

int SmallestFreeMainId(const mp3DataBase& db) {
  // Ids outside 0..MAX_MAIN_CATEGORIES-1 are ignored; for used ids 0, 1, 3 the result is 2.
  bool used[MAX_MAIN_CATEGORIES] = {};
  for (int i = 0; i < db.mainCategories.GetCount(); ++i) {
    const int id = db.mainCategories.GetAt(i)->id;
    if (id >= 0 && id < MAX_MAIN_CATEGORIES) used[id] = true;
  }
  for (int id = 0; id < MAX_MAIN_CATEGORIES; ++id)
    if (!used[id]) return id;
  return -1;
}

int SmallestFreeSubId(const Cmp3MainCategory& main) {
  // The used ids are gathered in a bitmask; when all 32 bits are set the search returns -1.
  uint32_t used = 0;
  for (int i = 0; i < main.subCategories.GetCount(); ++i) {
    const int id = main.subCategories.GetAt(i)->id;
    if (id >= 0 && id < MAX_SUB_CATEGORIES) used |= Bit(id);
  }
  for (int id = 0; id < MAX_SUB_CATEGORIES; ++id)
    if (!(used & Bit(id))) return id;
  return -1;
}

void CountMainFiles(const mp3DataBase& db, long (&counts)[256]) {
  // Each entry of a tag's container adds one to its main id, so a tag counts once per main
  // category it is marked in.
  for (long& c : counts) c = 0;
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    const CCategoryContainer& categories = db.tags->GetAt(i)->categories;
    for (int e = 0; e < categories.GetCount(); ++e) ++counts[categories.GetAt(e).mainId];
  }
}

void CountSubFiles(const mp3DataBase& db, const Cmp3MainCategory& main, long (&counts)[32]) {
  for (long& c : counts) c = 0;
  const auto mainId = static_cast<uint8_t>(main.id);
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    const uint32_t mask = db.tags->GetAt(i)->categories.GetSubMask(mainId);
    // A tag with no mark in this main category cannot add to any sub count.
    if (mask == 0) continue;
    for (int s = 0; s < main.subCategories.GetCount(); ++s) {
      const int id = main.subCategories.GetAt(s)->id;
      // A tag marked in several sub categories adds one to each of them.
      if (mask & Bit(id)) ++counts[static_cast<unsigned>(id) % 32u];
    }
  }
}

void SortMainCategories(PtrArray<Cmp3MainCategory>& list) { SortByName(list); }
void SortSubCategories(PtrArray<Cmp3SubCategory>& list) { SortByName(list); }

void DeleteMainCategory(mp3DataBase& db, int mainRow) {
  // An out-of-range row changes nothing.
  if (mainRow < 0 || mainRow >= db.mainCategories.GetCount()) return;
  const auto mainId = static_cast<uint8_t>(db.mainCategories.GetAt(mainRow)->id);
  // Every set's mask for this main id becomes 0.
  ForEachCategorySet(db, [mainId](CCategoryContainer& set) { set.SetSubMask(mainId, 0); });
  // The row goes only after the marks, because its id was read from it.
  db.mainCategories.RemoveAt(mainRow);
}

void DeleteSubCategory(mp3DataBase& db, int mainRow, int subRow) {
  if (mainRow < 0 || mainRow >= db.mainCategories.GetCount()) return;
  Cmp3MainCategory& main = *db.mainCategories.GetAt(mainRow);
  if (subRow < 0 || subRow >= main.subCategories.GetCount()) return;
  const auto mainId = static_cast<uint8_t>(main.id);
  const uint32_t bit = Bit(main.subCategories.GetAt(subRow)->id);
  // A set left with no sub category of that main category loses its entry for it.
  ForEachCategorySet(db, [mainId, bit](CCategoryContainer& set) {
    set.SetSubMask(mainId, set.GetSubMask(mainId) & ~bit);
  });
  main.subCategories.RemoveAt(subRow);
}

void MoveSubCategoryMarks(mp3DataBase& db, uint8_t sourceMain, int sourceSub, uint8_t targetMain,
                          int targetSub) {
  const uint32_t from = Bit(sourceSub);
  const uint32_t to = Bit(targetSub);
  auto move = [&](Cmp3Tag& tag) {
    CCategoryContainer& categories = tag.categories;
    const uint32_t a = categories.GetSubMask(sourceMain);
    // Tags without the source bit are left as they are.
    if (!(a & from)) return;
    categories.SetSubMask(sourceMain, a & ~from);
    // The target mask is read after the source was written, so a move within one main category
    // sees the cleared bit.
    categories.SetSubMask(targetMain, categories.GetSubMask(targetMain) | to);
  };
  // Only tags and unassigned tags are moved; the filter and preset sets are not touched here.
  for (int i = 0; i < db.tags->GetCount(); ++i) move(*db.tags->GetAt(i));
  for (int i = 0; i < db.unassignedTags.GetCount(); ++i) move(*db.unassignedTags.GetAt(i));
}
