#include "core/mp3DataBase.h"

#include <memory>
#include <utility>

mp3DataBase::mp3DataBase(std::string path)
    : path(std::move(path)),
      directories(1024),
      mainCategories(1024),
      files(nullptr),
      tags(nullptr),
      searchPaths(nullptr),
      duplicates(1024),
      unassignedTags(1024),
      presets(1024),
      currentFilter(nullptr) {
  std::unique_ptr<PtrArray<Cmp3File>> f(new PtrArray<Cmp3File>(1024));
  std::unique_ptr<SortedPtrArray<Cmp3Tag>> t(new SortedPtrArray<Cmp3Tag>(1024));
  std::unique_ptr<SortedPtrArray<std::string>> s(new SortedPtrArray<std::string>(64));
  std::unique_ptr<CFilter> c(new CFilter("*", 6, 0, 0));
  files = f.release();
  tags = t.release();
  searchPaths = s.release();
  currentFilter = c.release();
}

mp3DataBase::~mp3DataBase() {
  delete files;
  delete tags;
  delete searchPaths;
  delete currentFilter;
}

void mp3DataBase::SetCurrentFilter(CFilter* filter) {
  if (filter == currentFilter) return;
  delete currentFilter;
  currentFilter = filter;
}

void mp3DataBase::SelectPreset(int n) {
  if (n < 0 || n >= presets.GetCount()) return;
  SetCurrentFilter(new CFilter(*presets.GetAt(n)));
  currentPreset = n;
}
