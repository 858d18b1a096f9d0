/*
 * Loads a database and keeps in view the files whose tags pass the current filter; ApplyFilter
 * reads the inherited currentFilter and files.
 */
#include "station/server/Mp3DbFilter.h"

#include "core/FilterTest.h"
#include "core/WildcardPattern.h"

CMp3DbFilter::CMp3DbFilter(const std::string& path) : mp3DataBase(path), view(1024) {
  view.SetOwner(false);
}

CMp3DbFilter::~CMp3DbFilter() { view.Clear(); }

void CMp3DbFilter::ApplyFilter(bool withCategories) {
  view.Clear();
  const WildcardPattern pattern(currentFilter->name);
  const int count = files->GetCount();
  for (int i = 0; i < count; ++i) {
    Cmp3File* file = files->GetAt(i);
    // Entries without a file or a tag are skipped rather than tested.
    if (file == nullptr || file->tag == nullptr) continue;
    if (FilterTest(*currentFilter, *file->tag, pattern, withCategories)) view.Add(file);
  }
}
