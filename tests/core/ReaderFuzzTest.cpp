// Random-mutation drivers for the two file readers: whatever the bytes, loading ends in an
// Exception or a consistent database, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "TempFolder.h"
#include "core/mp3DataBase.h"

namespace {

// A folder in memory when the system has one: the drivers write thousands of files.
class FuzzFolder {
public:
  // Uses /dev/shm when it exists, else the system temp directory; mkdtemp fills in the six X's
  // inside pattern's own buffer and creates the folder, so path holds the created name.
  FuzzFolder() {
    std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                               : std::filesystem::temp_directory_path().string()) +
                          "/zubfuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Copying is deleted so that exactly one object removes the folder.
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// Seconds each driver keeps mutating: 2.0 when unset, and 0 for text atof cannot parse, which
// still runs one input because Fuzz loops do-while.
double BudgetSeconds() {
  const char* text = std::getenv("ZUB_FUZZ_SECONDS");
  return text ? std::atof(text) : 2.0;
}

// Applies 1 to 6 random edits to a copy of the seed; each edit picks a fresh position below the
// current size, or 0 once the string is empty.
std::string Mutate(std::string bytes, std::mt19937& random) {
  static const uint32_t interesting[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                         0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 92, 47};
  const int rounds = 1 + static_cast<int>(random() % 6);
  for (int r = 0; r < rounds; ++r) {
    const size_t n = bytes.size();
    const size_t at = n ? random() % n : 0;
    switch (random() % 7) {
      case 0:
        // Flips one random bit of one byte.
        if (n) bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
        break;
      case 1:
        if (n) bytes[at] = static_cast<char>(random());
        break;
      case 2: {  // a 16- or 32-bit field set to an edge value
        const uint32_t v = interesting[random() % std::size(interesting)];
        const size_t width = random() % 2 ? 4 : 2;
        // Writes v low byte first and stops at the string's end: v 0x10000 with width 4 gives
        // bytes 00 00 01 00, while at the last byte only the low 00 is written.
        for (size_t i = 0; i < width && at + i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
        break;
      }
      case 3:
        // Inserts 1 to 8 copies of one random byte; with at 0 this also grows an empty string.
        bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
        break;
      case 4:
        // erase clamps the count, so near the end it just removes the tail.
        if (n) bytes.erase(at, 1 + random() % 16);
        break;
      case 5:
        // Cuts the string at position at; an empty string stays empty.
        bytes.resize(at);
        break;
      case 6:
        // Duplicates a slice of up to 32 bytes from anywhere in the string at position at; substr
        // shortens a slice that runs past the end.
        if (n) bytes.insert(at, bytes.substr(random() % n, 1 + random() % 32));
        break;
    }
  }
  return bytes;
}

template <class Body>
void Fuzz(const std::string& seed, Body body) {
  // A fixed sequence by default, so that a failure repeats; ZUB_FUZZ_SEED explores others.
  const char* seedText = std::getenv("ZUB_FUZZ_SEED");
  // mt19937 is deterministic, so the same seed value replays the same sequence of mutants.
  const unsigned seedValue = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 12345u;
  std::mt19937 random(seedValue);
  // The body runs once before the deadline is first checked.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(BudgetSeconds());
  int runs = 0;
  do {
    const std::string bytes = Mutate(seed, random);
    body(bytes);
    ++runs;
    // Stops at the first input that fails and names the seed and the 1-based input number needed
    // to replay it.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seedValue << ", input " << runs << ", " << bytes.size() << " bytes";
      break;
    }
  } while (std::chrono::steady_clock::now() < end);
  ::testing::Test::RecordProperty("runs", runs);
}

}  // namespace

TEST(ReaderFuzz, DatabaseFile) {
  FuzzFolder folder;
  const std::string file = folder.File("db/x.zubdb");
  std::string seed;
  {
    // Builds a small database with categories, search paths, a preset, tags and files, and saves
    // it so that every mutant starts from a valid file.
    mp3DataBase db(file);
    auto* main = new Cmp3MainCategory("Genre", 3);
    main->subCategories.Add(new Cmp3SubCategory("Rock", 0));
    main->subCategories.Add(new Cmp3SubCategory("Pop", 31));
    db.mainCategories.Add(main);
    for (const char* p : {"/db", "/db/music", "/elsewhere"}) db.searchPaths->Insert(new std::string(folder.path + p));
    auto* preset = new CFilter("*a*", 3, 0, 0);
    preset->SetPresetName("Preset");
    preset->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(3, 0x80000001u);
    db.presets.Insert(preset);
    for (int i = 0; i < 6; ++i) {
      auto* tag = new Cmp3Tag("t" + std::to_string(i) + ".mp3", static_cast<uint8_t>(i), 0, 0);
      tag->categories.SetSubMask(3, 1u << i);
      db.tags->Insert(tag);
      // i = 2 and 5 get tags without files, so the seed holds six tags and four files: odd i in
      // /db/music, even i in /elsewhere/d.
      if (i % 3 == 2) continue;  // some tags without file
      auto* f = new Cmp3File(db.AddDirectory(folder.path + (i % 2 ? "/db/music" : "/elsewhere/d")), 100);
      f->index = db.files->Add(f);
      f->tag = tag;
      tag->file = f;
    }
    // Save writes into db/, which must exist first.
    std::filesystem::create_directories(folder.File("db"));
    db.Save();
    seed = ReadAll(file);
  }
  Fuzz(seed, [&](const std::string& bytes) {
    WriteAll(file, bytes);
    mp3DataBase db(file);
    try {
      // Any Exception counts as a rejected input; a crash or sanitizer report is the failure.
      db.Load();
    } catch (const Exception&) {
      return;
    }
    // Whatever loads is consistent, and saves and loads again the same.
    for (int i = 0; i < db.files->GetCount(); ++i) {
      // Each file's index must equal its position and its tag must point back to it; GetFullPath
      // is called only to walk its directory chain.
      ASSERT_EQ(db.files->GetAt(i)->index, i);
      ASSERT_EQ(db.files->GetAt(i)->tag->file, db.files->GetAt(i));
      db.files->GetAt(i)->GetFullPath();
    }
    ASSERT_TRUE(db.tags->IsSorted());
    try {
      db.Save();
    } catch (const Exception& e) {
      ASSERT_EQ(e.code, ERR_FILE_WRITE);  // e.g. a hand-written category line too long with its id
      return;
    }
    mp3DataBase back(file);
    // A database that loaded and saved must load again, with the same numbers of tags and files.
    ASSERT_NO_THROW(back.Load());
    ASSERT_EQ(back.tags->GetCount(), db.tags->GetCount());
    ASSERT_EQ(back.files->GetCount(), db.files->GetCount());
  });
}

TEST(ReaderFuzz, CategoryFile) {
  FuzzFolder folder;
  const std::string file = folder.File("c.zubcat");
  const std::string seed =
      "\xEF\xBB\xBF.Genre\r\n+3 Rock\r\nPop\r\n  \r\n.+200 Mood\r\n+31 Calm\nSad\r\n.+7\r\n+x\r\n.end\r\n";
  Fuzz(seed, [&](const std::string& bytes) {
    WriteAll(file, bytes);
    mp3DataBase db(folder.File("x.zubdb"));
    try {
      db.LoadCategories(file);
    } catch (const Exception& e) {
      ASSERT_TRUE(e.code == ERR_NO_CATEGORIES || e.code == ERR_CATEGORY_STRUCTURE) << e.code;
      return;
    }
    // Whatever loads stays in bounds: at most MAX_MAIN_CATEGORIES mains with ids 0 to 255, each
    // with at most MAX_SUB_CATEGORIES subs with ids 0 to 31.
    ASSERT_LE(db.mainCategories.GetCount(), MAX_MAIN_CATEGORIES);
    for (int m = 0; m < db.mainCategories.GetCount(); ++m) {
      const Cmp3MainCategory* main = db.mainCategories.GetAt(m);
      ASSERT_TRUE(main->id >= 0 && main->id < 256);
      ASSERT_LE(main->subCategories.GetCount(), MAX_SUB_CATEGORIES);
      for (int s = 0; s < main->subCategories.GetCount(); ++s)
        ASSERT_TRUE(main->subCategories.GetAt(s)->id >= 0 && main->subCategories.GetAt(s)->id < 32);
    }
  });
}
