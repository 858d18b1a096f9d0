/*
 * Builds small databases in memory for tests: two main categories with fixed ids, files that each
 * get a tag, and a lookup of a tag by name. AddTestFile links the tag and the file both ways,
 * inserts the tag into the tag list and appends the file, so files keep the order of the calls.
 */
#include "tests/manager/TestDatabase.h"

namespace zubtest {

void AddTestCategories(mp3DataBase& db) {
  auto* genre = new Cmp3MainCategory("Genre", 0);
  genre->subCategories.Add(new Cmp3SubCategory("Rock", 0));
  genre->subCategories.Add(new Cmp3SubCategory("Pop", 1));
  genre->subCategories.Add(new Cmp3SubCategory("Jazz", 2));
  db.mainCategories.Add(genre);
  auto* mood = new Cmp3MainCategory("Mood", 1);
  mood->subCategories.Add(new Cmp3SubCategory("Calm", 0));
  mood->subCategories.Add(new Cmp3SubCategory("Wild", 1));
  db.mainCategories.Add(mood);
}

Cmp3Tag* AddTestFile(mp3DataBase& db, const FileEntry& entry, const std::string& directory) {
  auto* tag = new Cmp3Tag(entry.name, entry.rating, 0, 0);
  for (const auto& [mainId, mask] : entry.categories) tag->categories.SetSubMask(mainId, mask);
  db.tags->Insert(tag);
  // The file's directory comes from AddDirectory, and its index is the position that files->Add
  // returns.
  auto* file = new Cmp3File(db.AddDirectory(directory), entry.size);
  file->index = db.files->Add(file);
  file->tag = tag;
  tag->file = file;
  return tag;
}

Cmp3Tag* FindTag(mp3DataBase& db, const std::string& name) {
  for (int i = 0; i < db.tags->GetCount(); ++i)
    if (db.tags->GetAt(i)->name == name) return db.tags->GetAt(i);
  return nullptr;
}

}  // namespace zubtest
