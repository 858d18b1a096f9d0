/*
 * Builds mp3DataBase files for demos and benchmarks. WriteDemoDatabase adds a Genre and a Mood
 * category, scans one folder, gives each tagged file a rating and a subcategory of each category
 * in rotation, then adds two presets and saves. WriteLargeDatabase makes n file and tag records
 * directly, without scanning, and links each record with its tag.
 */
#include "tools/DemoDatabase.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/mp3DataBase.h"

namespace {
enum { GENRE = 0, MOOD = 1 };
const char* const kGenres[] = {"Rock", "Jazz", "Ambient"};
const char* const kMoods[] = {"Calm", "Lively"};

// Each subcategory's id is its index in subs, so bit 1u << k in a mask selects subs[k].
void AddMainCategory(mp3DataBase& db, const char* name, int id, const char* const* subs, int n) {
  auto main = std::make_unique<Cmp3MainCategory>(name, id);
  for (int i = 0; i < n; ++i) main->subCategories.Add(std::make_unique<Cmp3SubCategory>(subs[i], i));
  db.mainCategories.Add(std::move(main));
}

std::unique_ptr<CFilter> Preset(const char* name, uint8_t maxRating) {
  auto preset = std::make_unique<CFilter>("*", maxRating, 0, 0);
  preset->SetPresetName(name);
  return preset;
}
}  // namespace

void WriteDemoDatabase(const std::string& databaseFile, const std::string& musicFolder) {
  mp3DataBase db(databaseFile);
  AddMainCategory(db, "Genre", GENRE, kGenres, 3);
  AddMainCategory(db, "Mood", MOOD, kMoods, 2);
  db.searchPaths->Insert(std::make_unique<std::string>(musicFolder));
  db.Rescan(false);
  // For i = 4: rating 1 + 4 % 2 = 1, genre bit 1 << 1 (Jazz), mood bit 1 << 0 (Calm).
  for (int i = 0; i < db.files->GetCount(); ++i) {
    Cmp3Tag* tag = db.files->GetAt(i)->tag;
    // Untagged files still use up an index, so the rotation follows scan position, not tag count.
    if (tag == nullptr) continue;
    tag->rating = static_cast<uint8_t>(1 + i % 2);
    tag->categories.SetSubMask(GENRE, 1u << (i % 3));
    tag->categories.SetSubMask(MOOD, 1u << (i % 2));
  }
  db.presets.Insert(Preset("Best", 1));
  std::unique_ptr<CFilter> rock = Preset("Rock", 6);
  // Bit 0 of GENRE in the include set is Rock.
  rock->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(GENRE, 1u << 0);
  db.presets.Insert(std::move(rock));
  db.Save();
}

void WriteLargeDatabase(const std::string& file, int n) {
  mp3DataBase db(file);
  auto* genre = new Cmp3MainCategory("Genre", 0);
  genre->subCategories.Add(new Cmp3SubCategory("Rock", 0));
  db.mainCategories.Add(genre);
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%06d.mp3", i);
    // i / 50 puts songs 0–49 in folder0 and song 50 in folder1.
    const std::string* dir = db.AddDirectory("/music/folder" + std::to_string(i / 50));
    auto* tag = new Cmp3Tag(name, static_cast<uint8_t>(1 + i % 6), 0, 0);
    tag->categories.SetSubMask(0, 1);
    auto* record = new Cmp3File(dir, 4000000);
    record->index = i;
    record->tag = tag;
    tag->file = record;
    db.files->Add(record);
    db.tags->Insert(tag);
  }
  db.Save();
}
