#pragma once
// Small in-memory databases for the manager's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/mp3DataBase.h"

namespace zubtest {

struct FileEntry {
  std::string name;
  uint8_t rating = 0;
  std::vector<std::pair<uint8_t, uint32_t>> categories;  // main id, sub mask
  uint32_t size = 0;
};

// Main category "Genre" (id 0: Rock, Pop, Jazz) and "Mood" (id 1: Calm, Wild).
void AddTestCategories(mp3DataBase& db);

// Adds one file (in directory) with its tag, in database order.
Cmp3Tag* AddTestFile(mp3DataBase& db, const FileEntry& entry, const std::string& directory = "/music");

// The tag of a name, null when none.
Cmp3Tag* FindTag(mp3DataBase& db, const std::string& name);

}  // namespace zubtest
