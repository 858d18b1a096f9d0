/*
 * Tests mp3DataBase's file on disk: the exact bytes of saved files, round trips from save to load,
 * refusal of damaged or non-regular files, conversion of stored paths, and saves that put a
 * finished temporary file in place by a rename. Bytes assembles little-endian fields into
 * hand-made files. LoadBytes writes and loads them and turns a thrown Exception into its code.
 * AddFile links a tag and a file both ways, as a scan does. ExpectConsistent checks those links,
 * the file numbering and the sorting of each list after a load.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// Builds database file bytes field by field.
class Bytes {
public:
  // Lowest byte first: Int(1) gives 01 00 00 00, and Int(-1) goes through uint32_t to FF FF FF FF.
  Bytes& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) data += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // Low byte, then high byte, the same order as Int.
  Bytes& Short(uint16_t v) {
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>(v >> 8);
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    data += static_cast<char>(v);
    return *this;
  }
  // Every text field carries a 16-bit length prefix, so Str("ab") is 02 00 followed by the two
  // characters.
  Bytes& Str(const std::string& s) {
    Short(static_cast<uint16_t>(s.size()));
    data += s;
    return *this;
  }
  // Adds bytes with no prefix, for the category block, which is text lines ended by ".end" rather
  // than a counted field.
  Bytes& Raw(const std::string& s) {
    data += s;
    return *this;
  }
  // Header, version, separator and the category block.
  Bytes& Head(int separator = '/', const std::string& categories = ".end\n") {
    // The header text, version 1 and the separator are 2 + 10 + 4 + 4 = 20 bytes, so the category
    // block always starts at offset 20.
    return Str("Qorvindale").Int(1).Int(separator).Raw(categories);
  }
  // A filter record: the name "*", rating 6, two shorts, an empty preset name, then three zero
  // bytes, which are the counts of its three empty category sets.
  Bytes& DefaultFilter() { return Str("*").Byte(6).Short(0).Short(0).Str("").Byte(0).Byte(0).Byte(0); }
  Bytes& Tag(const std::string& name, uint8_t rating = 0) {
    // The trailing byte is the tag's category entry count; each entry that follows is a main-id
    // byte and a 32-bit mask.
    return Str(name).Byte(rating).Short(0).Short(0).Byte(0);
  }
  // A directory index of -1 together with a file index of -1 makes a tag with no file. The size
  // goes through int32_t, so 0xFFFFFFFF is stored as its four bytes unchanged.
  Bytes& File(int32_t dir, uint32_t size, int32_t index) { return Int(dir).Int(static_cast<int32_t>(size)).Int(index); }
  std::string data;
};

// Two uppercase digits per byte, separated by spaces, so a byte mismatch shows up readably in the
// failure message.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Loads bytes as a database file next to dbName; the error code, or -1 when it loads.
int LoadBytes(const TempFolder& folder, const std::string& bytes, std::unique_ptr<mp3DataBase>& db,
              const std::string& dbName = "x.zubdb") {
  // Each call overwrites the same file and replaces db, so one TempFolder serves a whole table of
  // cases. -1 means success because every error is a code from a thrown Exception.
  WriteFile(folder.File(dbName), bytes);
  db.reset(new mp3DataBase(folder.File(dbName)));
  try {
    db->Load();
  } catch (const Exception& e) {
    return e.code;
  }
  return -1;
}

// Adds a file of the given name in directory to db, as a scan would.
Cmp3Tag* AddFile(mp3DataBase& db, const std::string& directory, const std::string& name, uint32_t size) {
  // The tag goes into the sorted tag list first. Its file then takes the next position in files,
  // which it keeps as index, and the two point at each other the way ExpectConsistent later
  // requires.
  auto* tag = new Cmp3Tag(name, 0, 0, 0);
  EXPECT_GE(db.tags->Insert(tag), 0);
  auto* file = new Cmp3File(db.AddDirectory(directory), size);
  file->index = db.files->Add(file);
  file->tag = tag;
  tag->file = file;
  return tag;
}

void ExpectConsistent(const mp3DataBase& db) {
  // A file's index must equal its position, and its tag must point back to it. When it has a
  // directory, that directory must be in the directory list.
  for (int i = 0; i < db.files->GetCount(); ++i) {
    const Cmp3File* file = db.files->GetAt(i);
    ASSERT_NE(file, nullptr) << i;
    EXPECT_EQ(file->index, i);
    ASSERT_NE(file->tag, nullptr);
    EXPECT_EQ(file->tag->file, file);
    if (file->directory) {
      EXPECT_GE(db.directories.Find(file->directory), 0);
    }
  }
  EXPECT_TRUE(db.tags->IsSorted());
  EXPECT_TRUE(db.presets.IsSorted());
  EXPECT_TRUE(db.searchPaths->IsSorted());
  EXPECT_TRUE(db.directories.IsSorted());
  for (int i = 0; i < db.tags->GetCount(); ++i)
    if (db.tags->GetAt(i)->file) {
      EXPECT_EQ(db.tags->GetAt(i)->file->tag, db.tags->GetAt(i));
    }
}

}  // namespace

// Locks down the exact 54 bytes of a database with no content, then checks that the defaults come
// back: separator '/', empty lists and the filter "*" with rating 6.
TEST(DatabaseFile, EmptyDatabaseIsTheFiftyFourByteFile) {
  TempFolder folder;
  mp3DataBase db(folder.File("x.zubdb"));
  ASSERT_TRUE(db.Save());
  const std::string bytes = ReadFile(folder.File("x.zubdb"));
  EXPECT_EQ(bytes.size(), 54u);
  EXPECT_EQ(Hex(bytes),
            "0A 00 51 6F 72 76 69 6E 64 61 6C 65 01 00 00 00 2F 00 00 00 2E 65 6E 64 0A "
            "00 00 00 00 00 00 00 00 01 00 2A 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

  mp3DataBase back(folder.File("x.zubdb"));
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.pathSeparator, '/');
  EXPECT_EQ(back.mainCategories.GetCount(), 0);
  EXPECT_EQ(back.searchPaths->GetCount(), 0);
  EXPECT_EQ(back.directories.GetCount(), 0);
  EXPECT_EQ(back.presets.GetCount(), 0);
  EXPECT_EQ(back.tags->GetCount(), 0);
  EXPECT_EQ(back.currentFilter->name, "*");
  EXPECT_EQ(back.currentFilter->rating, 6);
}

TEST(DatabaseFile, CategoryBlockWithCrLineEndsLoads) {
  TempFolder folder;
  mp3DataBase db(folder.File("x.zubdb"));
  db.mainCategories.Add(new Cmp3MainCategory("Genre", 3));
  db.mainCategories.GetAt(0)->subCategories.Add(new Cmp3SubCategory("Rock", 4));
  db.Save();
  const std::string lf = ReadFile(folder.File("x.zubdb"));
  const std::string block = ".+3 Genre\n+4 Rock\n.end\n";
  // Shows that a main category is written as ".+id name" and a sub as "+id name", each on its own
  // line. The loop then swaps the line ends for CR and CRLF, and the loader must read both.
  ASSERT_EQ(lf.substr(20, block.size()), block);
  for (const std::string& ends : {std::string("\r"), std::string("\r\n")}) {
    std::string bytes = lf.substr(0, 20);
    for (const char* line : {".+3 Genre", "+4 Rock", ".end"}) bytes += line + ends;
    bytes += lf.substr(20 + block.size());
    std::unique_ptr<mp3DataBase> back;
    ASSERT_EQ(LoadBytes(folder, bytes, back), -1) << Hex(bytes);
    ASSERT_EQ(back->mainCategories.GetCount(), 1);
    EXPECT_EQ(back->mainCategories.GetAt(0)->name, "Genre");
    ASSERT_EQ(back->mainCategories.GetAt(0)->subCategories.GetCount(), 1);
    EXPECT_EQ(back->mainCategories.GetAt(0)->subCategories.GetAt(0)->name, "Rock");
  }
}

// Mask (1 << 0) | (1 << 3) is 9. The last 30 bytes are the tag record, 2 + 5 name, 1 rating, two
// shorts, 1 count and 5 for the entry, so 18, followed by the 12-byte file record.
TEST(DatabaseFile, TagAndFileRecordBytes) {
  TempFolder folder;
  mp3DataBase db(folder.File("x.zubdb"));
  Cmp3Tag* tag = AddFile(db, folder.File("music"), "a.mp3", 4096);
  tag->rating = 2;
  tag->categories.SetSubMask(1, (1u << 0) | (1u << 3));
  db.Save();
  const std::string bytes = ReadFile(folder.File("x.zubdb"));
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 30)),
            "05 00 61 2E 6D 70 33 02 00 00 00 00 01 01 09 00 00 00 "
            "00 00 00 00 00 10 00 00 00 00 00 00");
}

// Covers a search path at, below and outside the database folder, the largest 32-bit size, a tag
// with no file, the reserved fields, a preset with a category set, and a current filter copied
// from it. Tags load sorted by name, so gone.wav comes third; it has no file, which leaves files
// at 2.
TEST(DatabaseFile, SaveThenLoadKeepsEverything) {
  TempFolder folder;
  const std::string elsewhere = folder.File("other");
  std::string dbPath = folder.File("db/x.zubdb");
  std::filesystem::create_directories(folder.File("db"));
  {
    mp3DataBase db(dbPath);
    auto* main = new Cmp3MainCategory("Genre", 4);
    main->subCategories.Add(new Cmp3SubCategory("Rock", 3));
    db.mainCategories.Add(main);
    for (const std::string& p : {folder.File("db"), folder.File("db/music"), elsewhere})
      db.searchPaths->Insert(new std::string(p));
    Cmp3Tag* a = AddFile(db, folder.File("db/music"), "a.mp3", 1);
    Cmp3Tag* b = AddFile(db, elsewhere + "/deep", "b.ogg", 0xFFFFFFFFu);
    a->rating = 1;
    a->categories.SetSubMask(4, 0x8);
    b->reserved1 = 7;
    b->reserved2 = 9;
    db.tags->Insert(new Cmp3Tag("gone.wav", 5, 0, 0));
    auto* preset = new CFilter("*rock*", 4, 1, 2);
    preset->SetPresetName("Rock");
    preset->categorySets[CATEGORY_SET_EXCLUDE].SetSubMask(4, 0x1);
    db.presets.Insert(preset);
    db.SetCurrentFilter(std::make_unique<CFilter>(*preset));
    db.Save();
  }
  mp3DataBase db(dbPath);
  ASSERT_TRUE(db.Load());
  ExpectConsistent(db);
  ASSERT_EQ(db.mainCategories.GetCount(), 1);
  EXPECT_EQ(db.mainCategories.GetAt(0)->id, 4);
  EXPECT_EQ(db.mainCategories.GetAt(0)->subCategories.GetAt(0)->name, "Rock");
  ASSERT_EQ(db.searchPaths->GetCount(), 3);
  EXPECT_EQ(*db.searchPaths->GetAt(0), folder.File("db"));
  EXPECT_EQ(*db.searchPaths->GetAt(1), folder.File("db/music"));
  EXPECT_EQ(*db.searchPaths->GetAt(2), elsewhere);
  ASSERT_EQ(db.tags->GetCount(), 3);
  const Cmp3Tag* a = db.tags->GetAt(0);
  const Cmp3Tag* b = db.tags->GetAt(1);
  const Cmp3Tag* gone = db.tags->GetAt(2);
  EXPECT_EQ(a->name, "a.mp3");
  EXPECT_EQ(a->rating, 1);
  EXPECT_EQ(a->categories.GetSubMask(4), 0x8u);
  ASSERT_NE(a->file, nullptr);
  EXPECT_EQ(a->file->GetFullPath(), folder.File("db/music/a.mp3"));
  EXPECT_EQ(a->file->size, 1u);
  ASSERT_NE(b->file, nullptr);
  EXPECT_EQ(b->file->GetFullPath(), elsewhere + "/deep/b.ogg");
  EXPECT_EQ(b->file->size, 0xFFFFFFFFu);
  EXPECT_EQ(b->reserved1, 7);
  EXPECT_EQ(b->reserved2, 9);
  EXPECT_EQ(gone->file, nullptr);
  EXPECT_EQ(gone->rating, 5);
  EXPECT_EQ(db.files->GetCount(), 2);
  ASSERT_EQ(db.presets.GetCount(), 1);
  for (const CFilter* f : {db.presets.GetAt(0), db.currentFilter.get()}) {
    EXPECT_EQ(f->name, "*rock*");
    EXPECT_EQ(f->rating, 4);
    EXPECT_EQ(f->reserved1, 1);
    EXPECT_EQ(f->reserved2, 2);
    EXPECT_EQ(f->presetName, "Rock");
    EXPECT_EQ(f->categorySets[CATEGORY_SET_EXCLUDE].GetSubMask(4), 0x1u);
  }
}

// The search path and the file are under the database's folder. After the folder is renamed, both
// resolve under the new name, which holds only if such paths are stored relative to the database
// file.
TEST(DatabaseFile, MovedTogetherWithItsMusicResolvesInTheNewPlace) {
  TempFolder folder;
  std::filesystem::create_directories(folder.File("old/music"));
  {
    mp3DataBase db(folder.File("old/x.zubdb"));
    db.searchPaths->Insert(new std::string(folder.File("old")));
    AddFile(db, folder.File("old/music"), "a.mp3", 1);
    db.Save();
  }
  std::filesystem::rename(folder.File("old"), folder.File("new"));
  mp3DataBase db(folder.File("new/x.zubdb"));
  db.Load();
  EXPECT_EQ(*db.searchPaths->GetAt(0), folder.File("new"));
  EXPECT_EQ(db.files->GetAt(0)->GetFullPath(), folder.File("new/music/a.mp3"));
}

// The header must match exactly: a different case, an empty text or an extra character all give
// ERR_DB_STRUCTURE. An empty file fails as ERR_FILE_READ before any header check.
TEST(DatabaseFile, WrongHeaderOrVersionIsRefusedWithItsMessage) {
  TempFolder folder;
  std::unique_ptr<mp3DataBase> db;
  const std::string rest = Bytes().Int('/').Raw(".end\n").data;
  EXPECT_EQ(LoadBytes(folder, Bytes().Str("qorvindale").Int(1).Raw(rest).data, db), ERR_DB_STRUCTURE);
  EXPECT_EQ(LoadBytes(folder, Bytes().Str("").Int(1).Raw(rest).data, db), ERR_DB_STRUCTURE);
  EXPECT_EQ(LoadBytes(folder, Bytes().Str("Qorvindale!").Int(1).Raw(rest).data, db), ERR_DB_STRUCTURE);
  // Nothing after the version is read: a version 2 file may end there.
  EXPECT_EQ(LoadBytes(folder, Bytes().Str("Qorvindale").Int(2).data, db), ERR_DB_VERSION);
  EXPECT_EQ(LoadBytes(folder, "", db), ERR_FILE_READ);
  try {
    WriteFile(folder.File("x.zubdb"), Bytes().Str("QORVINDALE").Int(1).data);
    mp3DataBase(folder.File("x.zubdb")).Load();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetText(), "Structure of mp3 database file corrupted\n\n");
  }
}

TEST(DatabaseFile, DamagedRecordsAreRefused) {
  const auto withTags = [](int32_t tagCount, const std::vector<std::pair<int32_t, int32_t>>& files) {
    Bytes b;
    // Zero search paths, directories "a" and "b", the default filter, zero presets, then tagCount,
    // with each tag followed by its file record.
    b.Head().Int(0).Int(2).Str("a").Str("b").DefaultFilter().Int(0).Int(tagCount);
    char name = 'a';
    for (const auto& [dir, index] : files) b.Tag(std::string(1, name++) + ".mp3").File(dir, 1, index);
    return b.data;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"fine", withTags(2, {{0, 0}, {1, 1}}), -1},
      {"directory index beyond the list", withTags(1, {{2, 0}}), ERR_DB_STRUCTURE},
      {"directory index below -1", withTags(1, {{-2, 0}}), ERR_DB_STRUCTURE},
      {"negative file index", withTags(1, {{0, -2}}), ERR_DB_STRUCTURE},
      {"file index beyond the tags", withTags(2, {{0, 0}, {0, 2}}), ERR_DB_STRUCTURE},
      {"huge file index", withTags(1, {{0, 0x7FFFFFFF}}), ERR_DB_STRUCTURE},
      {"repeated file index", withTags(2, {{0, 1}, {1, 1}}), ERR_DB_STRUCTURE},
      {"tag count beyond the file", withTags(0x7FFFFFFF, {{0, 0}}), ERR_DB_STRUCTURE},
      {"negative tag count", withTags(-1, {}), ERR_DB_STRUCTURE},
      {"truncated inside the tags", withTags(3, {{0, 0}, {1, 1}}), ERR_FILE_READ},
      {"search path count beyond the file", Bytes().Head().Int(0x40000000).data, ERR_DB_STRUCTURE},
      {"negative directory count", Bytes().Head().Int(0).Int(-5).data, ERR_DB_STRUCTURE},
      {"preset count beyond the file",
       Bytes().Head().Int(0).Int(0).DefaultFilter().Int(1000000).data, ERR_DB_STRUCTURE},
      {"bad category block", Bytes().Head('/', "Rock\n.end\n").data, ERR_CATEGORY_STRUCTURE},
      {"no category block", Bytes().Head('/', "").data, ERR_NO_CATEGORIES},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    std::unique_ptr<mp3DataBase> db;
    // A directory index must lie in -1 up to the directory count minus one, and file indexes must
    // be unique and below the tag count. An impossible count is a structure error, but a count of
    // 3 with two records fails only as a read error when the bytes run out.
    EXPECT_EQ(LoadBytes(folder, c.bytes, db), c.code) << c.what;
  }
}

TEST(DatabaseFile, ListsAreSortedAndUniqueAfterLoad) {
  Bytes b;
  // Three search paths with "z" twice, then two directories in reverse order.
  b.Head().Int(3).Str("z").Str("a").Str("z").Int(2).Str("d2").Str("d1");
  b.DefaultFilter().Int(3);
  // Three presets whose names "beta", "Alpha" and "ALPHA" differ only in case between the last
  // two.
  b.Str("*").Byte(6).Short(0).Short(0).Str("beta").Byte(0).Byte(0).Byte(0);
  b.Str("x").Byte(1).Short(0).Short(0).Str("Alpha").Byte(0).Byte(0).Byte(0);
  b.Str("y").Byte(2).Short(0).Short(0).Str("ALPHA").Byte(0).Byte(0).Byte(0);
  b.Int(4);
  // Unsorted tags, one name twice, an unsorted category set with an empty and a repeated entry.
  b.Str("c.mp3").Byte(1).Short(0).Short(0).Byte(4).Byte(9).Int(1).Byte(2).Int(0).Byte(3).Int(4).Byte(9).Int(2);
  // The first c.mp3 is kept, so its file in directory 0 (d2) survives, while the second c.mp3's
  // file, index 1, goes with it.
  b.File(0, 10, 2);
  b.Tag("a.mp3").File(1, 11, 0);
  b.Tag("c.mp3", 3).File(1, 12, 1);
  b.Tag("b.mp3").File(-1, 0, -1);
  TempFolder folder;
  std::unique_ptr<mp3DataBase> db;
  ASSERT_EQ(LoadBytes(folder, b.data, db), -1);
  ExpectConsistent(*db);

  ASSERT_EQ(db->searchPaths->GetCount(), 2);
  // Relative search paths resolve against the database folder, and the duplicate "z" collapses.
  EXPECT_EQ(*db->searchPaths->GetAt(0), folder.File("a"));
  EXPECT_EQ(*db->searchPaths->GetAt(1), folder.File("z"));
  ASSERT_EQ(db->presets.GetCount(), 2);
  // Presets are unique and sorted ignoring case: the first "Alpha" preset is kept and sorts before
  // "beta".
  EXPECT_EQ(db->presets.GetAt(0)->name, "x");  // the first "alpha" stays
  EXPECT_EQ(db->presets.GetAt(1)->presetName, "beta");

  ASSERT_EQ(db->tags->GetCount(), 3);
  const Cmp3Tag* c = db->tags->GetAt(2);
  EXPECT_EQ(c->name, "c.mp3");
  EXPECT_EQ(c->rating, 1);  // the first of the two
  ASSERT_EQ(c->categories.GetCount(), 2);
  EXPECT_EQ(c->categories.GetAt(0).mainId, 3);
  EXPECT_EQ(c->categories.GetAt(0).subMask, 4u);
  EXPECT_EQ(c->categories.GetAt(1).mainId, 9);
  EXPECT_EQ(c->categories.GetAt(1).subMask, 3u);
  // The dropped tag's file is gone; the rest are numbered without a gap, in stored index order.
  ASSERT_EQ(db->files->GetCount(), 2);
  EXPECT_EQ(db->files->GetAt(0)->tag->name, "a.mp3");
  EXPECT_EQ(db->files->GetAt(1)->tag->name, "c.mp3");
  EXPECT_EQ(c->file->GetFullPath(), folder.File("d2/c.mp3"));
  EXPECT_EQ(db->tags->GetAt(0)->file->GetFullPath(), folder.File("d1/a.mp3"));
  EXPECT_EQ(db->tags->GetAt(1)->file, nullptr);
}

// The directories "zeta", "alpha" and "zeta" collapse to two. Files that pointed at either "zeta"
// must still resolve to it after load, save and load again.
TEST(DatabaseFile, DirectoriesStoredOutOfOrderKeepTheirFilesThroughSave) {
  Bytes b;
  b.Head().Int(0).Int(3).Str("zeta").Str("alpha").Str("zeta").DefaultFilter().Int(0).Int(3);
  b.Tag("1.mp3").File(0, 1, 0).Tag("2.mp3").File(1, 1, 1).Tag("3.mp3").File(2, 1, 2);
  TempFolder folder;
  std::unique_ptr<mp3DataBase> db;
  ASSERT_EQ(LoadBytes(folder, b.data, db), -1);
  EXPECT_EQ(db->directories.GetCount(), 2);
  db->Save();
  mp3DataBase back(folder.File("x.zubdb"));
  back.Load();
  ExpectConsistent(back);
  EXPECT_EQ(back.tags->GetAt(0)->file->GetFullPath(), folder.File("zeta/1.mp3"));
  EXPECT_EQ(back.tags->GetAt(1)->file->GetFullPath(), folder.File("alpha/2.mp3"));
  EXPECT_EQ(back.tags->GetAt(2)->file->GetFullPath(), folder.File("zeta/3.mp3"));
}

TEST(DatabaseFile, BackslashFileLoadsWithConvertedPaths) {
  Bytes b;
  // Windows-style paths: a relative one, a drive path and a share path. Only the relative one is
  // expected to become a path under the folder; the other two stay as written.
  b.Head('\\').Int(3).Str("..\\Music").Str("D:\\Music").Str("\\\\server\\share");
  // "." is the database's own folder, and "sub\\dir" becomes db/sub/dir.
  b.Int(2).Str(".").Str("sub\\dir").DefaultFilter().Int(0).Int(2);
  b.Tag("a.mp3").File(0, 1, 0).Tag("b.mp3").File(1, 1, 1);
  TempFolder folder;
  std::filesystem::create_directories(folder.File("db"));
  std::unique_ptr<mp3DataBase> db;
  ASSERT_EQ(LoadBytes(folder, b.data, db, "db/x.zubdb"), -1);
  EXPECT_EQ(db->pathSeparator, '\\');
  std::vector<std::string> paths;
  for (int i = 0; i < db->searchPaths->GetCount(); ++i) paths.push_back(*db->searchPaths->GetAt(i));
  std::vector<std::string> expected = {folder.File("Music"), "D:\\Music", "\\\\server\\share"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(db->tags->GetAt(0)->file->GetFullPath(), folder.File("db/a.mp3"));
  EXPECT_EQ(db->tags->GetAt(1)->file->GetFullPath(), folder.File("db/sub/dir/b.mp3"));

  // Saved again, it is a file of this system.
  db->Save();
  const std::string bytes = ReadFile(folder.File("db/x.zubdb"));
  // Offset 16 skips the 2-byte length, the 10 header bytes and the 4 version bytes, landing on the
  // separator field, which must now hold '/'.
  EXPECT_EQ(Hex(bytes.substr(16, 4)), "2F 00 00 00");
  EXPECT_NE(bytes.find("sub/dir"), std::string::npos);
}

class FailingSave : public ::testing::Test {
protected:
  // Writes a one-file database and keeps its bytes, so each failing save can be checked against
  // them. Directory "m" is never created, so the folder holds only x.zubdb.
  void SetUp() override {
    dbPath = folder.File("x.zubdb");
    mp3DataBase db(dbPath);
    AddFile(db, folder.File("m"), "old.mp3", 1);
    db.Save();
    oldBytes = ReadFile(dbPath);
  }
  // reason: what the message adds after the file, why the save failed; empty for a database that
  // does not fit the format.
  void ExpectSaveFails(mp3DataBase& db, int code, const std::string& reason = "") {
    try {
      db.Save();
      ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
      EXPECT_EQ(e.code, code);
      EXPECT_EQ(e.detail, "File: " + dbPath + (reason.empty() ? "" : "\n\n" + reason));
    }
    EXPECT_EQ(ReadFile(dbPath), oldBytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left behind";
  }
  TempFolder folder;
  std::string dbPath;
  std::string oldBytes;
};

TEST_F(FailingSave, DiskFullKeepsTheOldFile) {
  mp3DataBase db(dbPath);
  // Two thousand records make the file larger than the 4096-byte limit set below.
  for (int i = 0; i < 2000; ++i) AddFile(db, folder.File("m"), std::to_string(i) + ".mp3", 1);
  // The file size limit stands in for a full disk: writes beyond it fail with EFBIG.
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored so that a write past the limit returns EFBIG instead of ending the test
  // process. Both the limit and the handler are restored after the check.
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  ExpectSaveFails(db, ERR_FILE_WRITE, std::strerror(EFBIG));
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
}

TEST_F(FailingSave, TextsTooLongForTheFormatAreRefused) {
  {
    mp3DataBase db(dbPath);
    // A 65536-character name does not fit the 16-bit length prefix, so the save is refused with no
    // reason text.
    AddFile(db, folder.File("m"), std::string(65536, 'n'), 1);
    ExpectSaveFails(db, ERR_FILE_WRITE);
  }
  {
    mp3DataBase db(dbPath);
    db.tags->Insert(new Cmp3Tag(std::string(65535, 'n'), 0, 0, 0));  // the longest that fits
    db.Save();
    mp3DataBase back(dbPath);
    back.Load();
    EXPECT_EQ(back.tags->GetAt(0)->name.size(), 65535u);
    // Puts the old bytes back, because the next block's ExpectSaveFails compares against them.
    WriteFile(dbPath, oldBytes);
  }
  {
    // 256 main ids do not fit the one-byte count of a category set.
    mp3DataBase db(dbPath);
    for (int id = 0; id < 256; ++id) db.currentFilter->categorySets[CATEGORY_SET_ALL].SetSubMask(id, 1);
    ExpectSaveFails(db, ERR_FILE_WRITE);
  }
}

// A failed save says which of its steps failed, on which file, and why.
TEST_F(FailingSave, TheMessageSaysWhichStepFailedAndWhy) {
  {
    // The parent folder does not exist, so creating the temporary file fails, and the message
    // names that folder and ENOENT.
    mp3DataBase db(folder.File("missing/x.zubdb"));
    try {
      db.Save();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.code, ERR_FILE_OPEN);
      EXPECT_EQ(e.detail, "File: " + folder.File("missing/x.zubdb") + "\n\nCould not create a new file in '" +
                              folder.File("missing") + "': " + std::strerror(ENOENT));
    }
  }
  {
    // A folder where the file should be: the new file is complete, but cannot take its place.
    std::filesystem::create_directory(folder.File("folder.zubdb"));
    mp3DataBase db(folder.File("folder.zubdb"));
    try {
      db.Save();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.code, ERR_FILE_WRITE);
      const std::string start = "File: " + folder.File("folder.zubdb") + "\n\nCould not put '" +
                                folder.File(".folder.zubdb.zubsave-");
      const std::string end = "' in the place of '" + folder.File("folder.zubdb") + "': " + std::strerror(EISDIR);
      EXPECT_EQ(e.detail.substr(0, start.size()), start) << e.detail;
      // The temporary name is the file name with a leading dot and ".zubsave-", followed by 16
      // characters that the length check accepts without checking their content.
      EXPECT_EQ(e.detail.size(), start.size() + 16 + end.size()) << e.detail;
      EXPECT_TRUE(e.detail.ends_with(end)) << e.detail;
    }
    std::filesystem::remove(folder.File("folder.zubdb"));
  }
  EXPECT_EQ(ReadFile(dbPath), oldBytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left behind";
}

TEST(DatabaseFile, LargeFileReadsBackWhole) {
  // Large enough that records and category lines cross the reader's block boundaries.
  TempFolder folder;
  mp3DataBase db(folder.File("x.zubdb"));
  for (int m = 0; m < 256; ++m) {
    // Name lengths cycle with m % 97, and sub names run 50 to 260 characters, so lines land at
    // many offsets across block boundaries.
    auto* main = new Cmp3MainCategory(("main" + std::string(static_cast<size_t>(m % 97), 'm')).c_str(), m);
    for (int s = 0; s < 32; ++s)
      main->subCategories.Add(new Cmp3SubCategory(std::string(static_cast<size_t>(50 + (m * 32 + s) % 211), 's').c_str(), s));
    db.mainCategories.Add(main);
  }
  for (int i = 0; i < 3000; ++i) {
    Cmp3Tag* tag = AddFile(db, folder.File("d" + std::to_string(i % 37)),
                           std::to_string(i) + std::string(static_cast<size_t>(i % 113), 'n') + ".mp3", static_cast<uint32_t>(i));
    tag->rating = static_cast<uint8_t>(i % 7);
    tag->categories.SetSubMask(static_cast<uint8_t>(i % 256), 1u << (i % 32));
  }
  db.Save();
  // Over 4 × 65536 bytes, so the read goes through several of the reader's blocks.
  ASSERT_GT(ReadFile(db.path).size(), 4u * 65536);

  mp3DataBase back(db.path);
  back.Load();
  ExpectConsistent(back);
  ASSERT_EQ(back.mainCategories.GetCount(), 256);
  for (int m = 0; m < 256; ++m) {
    EXPECT_EQ(back.mainCategories.GetAt(m)->name, db.mainCategories.GetAt(m)->name);
    ASSERT_EQ(back.mainCategories.GetAt(m)->subCategories.GetCount(), 32);
    for (int s = 0; s < 32; ++s)
      EXPECT_EQ(back.mainCategories.GetAt(m)->subCategories.GetAt(s)->name,
                db.mainCategories.GetAt(m)->subCategories.GetAt(s)->name);
  }
  ASSERT_EQ(back.tags->GetCount(), db.tags->GetCount());
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    const Cmp3Tag* a = db.tags->GetAt(i);
    const Cmp3Tag* b = back.tags->GetAt(i);
    ASSERT_EQ(b->name, a->name);
    EXPECT_EQ(b->rating, a->rating);
    EXPECT_EQ(b->categories.GetCount(), 1);
    EXPECT_EQ(b->categories.GetAt(0).subMask, a->categories.GetAt(0).subMask);
    EXPECT_EQ(b->file->GetFullPath(), a->file->GetFullPath());
    EXPECT_EQ(b->file->size, a->file->size);
  }
}

// Saving through a symlink must replace the real file and keep both the link and the real file's
// 0640 mode. The count on "real" checks that no temporary file stayed beside it.
TEST(DatabaseFile, SaveThroughALinkKeepsTheLinkAndItsMode) {
  TempFolder folder;
  std::filesystem::create_directories(folder.File("real"));
  const std::string real = folder.File("real/x.zubdb");
  const std::string link = folder.File("x.zubdb");
  {
    mp3DataBase db(real);
    db.Save();
  }
  chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);

  mp3DataBase db(link);
  AddFile(db, folder.File("m"), "through-the-link.mp3", 1);
  db.Save();

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileMode(real), 0640u);
  mp3DataBase back(real);
  back.Load();
  ASSERT_EQ(back.tags->GetCount(), 1);
  EXPECT_EQ(back.tags->GetAt(0)->name, "through-the-link.mp3");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("real")),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left behind";
}

// A FIFO, a device or a folder named as a database or category file is refused at once: a
// FIFO would block the reader until some writer came, a device might never end.
TEST(DatabaseFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  TempFolder folder;
  const std::string fifo = folder.File("pipe.zubdb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> readers = {
      {"Load", [](const std::string& path) { mp3DataBase(path).Load(); }},
      {"LoadCategories", [](const std::string& path) { mp3DataBase("x.zubdb").LoadCategories(path); }}};
  for (const auto& [what, read] : readers) {
    for (const std::string& path : {fifo, std::string("/dev/null"), folder.Path()}) {
      // Each read runs on its own thread, so a reader blocked on the FIFO cannot hang the test
      // past the 30-second wait.
      auto code = std::async(std::launch::async, [&read, path] {
        try {
          read(path);
          return -1;
        } catch (const Exception& e) {
          return e.code;
        }
      });
      if (code.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        // Opening the FIFO for writing and closing it at once gives the blocked reader an end of
        // file, so the future finishes and get() does not wait forever.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // gives the blocked reader its end
        ADD_FAILURE() << what << " waited on " << path;
      }
      EXPECT_EQ(code.get(), ERR_FILE_OPEN) << what << " of " << path;
    }
  }
}

// Load takes every size from the file it opened. A save of the same file puts a new file in
// place by a rename meanwhile; the load reads the old one whole, never a mix of the two.
TEST(DatabaseFile, LoadRacingSavesOfTheSameFileReadsOneWholeFile) {
  TempFolder folder;
  const std::string small = folder.File("small.zubdb");
  const std::string big = folder.File("big.zubdb");
  {
    mp3DataBase db(small);
    AddFile(db, folder.File("m"), "one.mp3", 1);
    db.Save();
    mp3DataBase large(big);
    for (int i = 0; i < 3000; ++i) AddFile(large, folder.File("m"), std::to_string(i) + ".mp3", 1);
    large.Save();
  }
  const std::string target = folder.File("x.zubdb");
  // The target starts as a second name for the one-tag file.
  ASSERT_EQ(link(small.c_str(), target.c_str()), 0);

  std::atomic<bool> stop{false};
  std::thread saver([&] {
    const std::string temp = folder.File("x.zubdb.new");
    for (unsigned n = 0; !stop; ++n) {
      // Odd n links the small file and even n the big one to a temporary name, then renames it
      // over the target. The link fails while the temporary name still exists, so a step is
      // skipped rather than mixing the two files.
      if (link((n % 2 ? small : big).c_str(), temp.c_str()) == 0) rename(temp.c_str(), target.c_str());
    }
  });
  int failures = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (int loads = 0; std::chrono::steady_clock::now() < end; ++loads) {
    mp3DataBase db(target);
    try {
      db.Load();
      const int count = db.tags->GetCount();
      // Only 1 or 3000 tags are whole files; any other count, or any exception, means a mixed
      // read. Only the first exception is reported.
      if (count != 1 && count != 3000) ++failures;
    } catch (const Exception& e) {
      if (++failures == 1) ADD_FAILURE() << "load " << loads << ": " << e.GetText();
    }
  }
  stop = true;
  saver.join();
  EXPECT_EQ(failures, 0);
}
