#pragma once
// A service's database, loaded read-only, with the list of files that pass its current filter.
#include <string>

#include "core/PtrArray.h"
#include "core/mp3DataBase.h"

class CMp3DbFilter : public mp3DataBase {
public:
  explicit CMp3DbFilter(const std::string& path);
  ~CMp3DbFilter() override;

  // Rebuilds `view` from the current filter; without categories only the name wildcard counts.
  void ApplyFilter(bool withCategories);

  // The files that passed, in file-number order; borrowed from the database, never owned.
  PtrArray<Cmp3File> view;
};
