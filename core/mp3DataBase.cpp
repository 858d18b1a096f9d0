/*
 * Holds one database bound to a file path: the constructor sets up empty containers and a filter
 * on "*", the destructor tears down in a fixed order, and the current filter is replaced either
 * directly or by copying a preset.
 */
#include "core/mp3DataBase.h"

#include <memory>
#include <utility>

// Creating currentFilter here makes its never-null rule hold from the start.
mp3DataBase::mp3DataBase(std::string path)
    : path(std::move(path)),
      directories(1024),
      mainCategories(1024),
      files(std::make_unique<PtrArray<Cmp3File>>(1024)),
      tags(std::make_unique<SortedPtrArray<Cmp3Tag>>(1024)),
      searchPaths(std::make_unique<SortedPtrArray<std::string>>(64)),
      duplicates(1024),
      unassignedTags(1024),
      presets(1024),
      currentFilter(std::make_unique<CFilter>("*", 6, 0, 0)) {}

mp3DataBase::~mp3DataBase() {
  // The files go before the tags that link to them; the other members follow in reverse order.
  files.reset();
  tags.reset();
  searchPaths.reset();
  currentFilter.reset();
}

void mp3DataBase::SetCurrentFilter(std::unique_ptr<CFilter> filter) {
  // A null filter is ignored, so currentFilter is never left null.
  if (filter) currentFilter = std::move(filter);
}

void mp3DataBase::SelectPreset(int n) {
  if (n < 0 || n >= presets.GetCount()) return;
  SetCurrentFilter(std::make_unique<CFilter>(*presets.GetAt(n)));
  // currentPreset changes only after an index in range has been applied.
  currentPreset = n;
}
