// Random-mutation fuzzing of the two file readers: the .zubdb loader and the .zubcat reader.
// Valid seed files come from the writers; each mutant is loaded into a fresh database, and the
// only acceptable failure is a clean Exception. Memory faults show up under AddressSanitizer.
// ZUB_FUZZ_SECONDS (default 1.5 per reader) and ZUB_FUZZ_SEED lengthen or vary a run; a crash
// leaves its input in the printed temporary folder as "input.bin".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

using Bytes = std::string;

// Run length per reader in seconds. atof gives 0 for unparsable text, and Fuzz still tries its
// minimum of 50 inputs then.
double FuzzSeconds() {
  const char* text = std::getenv("ZUB_FUZZ_SECONDS");
  return text ? std::atof(text) : 1.5;
}

// Decimal seed for the mutator. The fixed default makes every run repeat, and Fuzz prints the seed
// so a failing run can be reproduced.
unsigned FuzzSeed() {
  const char* text = std::getenv("ZUB_FUZZ_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20261214u;
}

// Formats at most the first 400 bytes as two hex digits and a space each, adding "..." when there
// are more, so failure messages stay bounded. cell holds the two digits, the space and the
// terminator.
std::string Hex(const Bytes& bytes) {
  std::string out;
  char cell[4];
  for (size_t i = 0; i < bytes.size() && i < 400; ++i) {
    std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += cell;
  }
  if (bytes.size() > 400) out += "...";
  return out;
}

// Wraps one mt19937, so every random choice, and therefore every mutant, follows from the seed.
class Mutator {
public:
  explicit Mutator(unsigned seed) : random(seed) {}

  // Returns random() % n, and 0 for n == 0 instead of taking a modulo by zero.
  unsigned Below(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(random() % n); }

  // Copies one seed picked at random and applies 1 to 6 mutation steps to it, so mutants stay
  // close enough to a valid file to get past early checks into deeper reading code.
  Bytes Mutate(const std::vector<Bytes>& seeds) {
    Bytes data = seeds[Below(static_cast<unsigned>(seeds.size()))];
    for (unsigned steps = 1 + Below(6); steps > 0; --steps) MutateOnce(data, seeds);
    return data;
  }

  // Appends 0 to 299 random bytes to prefix. Behind a valid header the reader gets past its header
  // check and meets garbage in the body.
  Bytes RandomBytes(const Bytes& prefix) {
    Bytes data = prefix;
    for (unsigned n = Below(300); n > 0; --n) data += static_cast<char>(Below(256));
    return data;
  }

private:
  void MutateOnce(Bytes& data, const std::vector<Bytes>& seeds) {
    // Values at the edges of 8-, 16- and 32-bit signed and unsigned ranges, where size and count
    // fields tend to overflow, plus the separator values 92 and 47 and the '.' and '+' bytes that
    // begin category lines in the seeds.
    static const uint32_t interesting[] = {0,          1,          2,          0x7F,       0x80,
                                           0xFF,       0x100,      0x7FFF,     0xFFFF,     0x10000,
                                           0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 255,
                                           256,        92,         47,         '.',        '+'};
    // The size is taken before the switch, and the cases that grow or shrink data bound their
    // positions by this old size.
    const size_t size = data.size();
    switch (Below(9)) {
      case 0:  // flip one bit
        // The cases that pick an index skip empty data, because Below(0) would give index 0 of an
        // empty string.
        if (size) data[Below(size)] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // one random byte
        if (size) data[Below(size)] = static_cast<char>(Below(256));
        break;
      case 2: {  // an interesting 8-, 16- or 32-bit value, little-endian
        if (!size) break;
        const uint32_t v = interesting[Below(sizeof interesting / sizeof interesting[0])];
        // The width is 1, 2 or 4 bytes. The loop stops at the end of data, so a 4-byte value
        // placed at the last byte writes only its low byte.
        const size_t width = size_t{1} << Below(3);
        const size_t at = Below(size);
        for (size_t i = 0; i < width && at + i < size; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
        break;
      }
      case 3:  // cut the end
        // Keeps 0 to size bytes; a result equal to size leaves data unchanged.
        data.resize(Below(size + 1));
        break;
      case 4:  // remove a run
        if (size) {
          const size_t at = Below(size);
          // Erases 1 to 16 bytes and never past the end: with 3 bytes from at onward, the run is 1
          // to 3.
          data.erase(at, 1 + Below(std::min<size_t>(16, size - at)));
        }
        break;
      case 5: {  // insert random bytes
        const size_t at = Below(size + 1);
        Bytes run;
        for (unsigned n = 1 + Below(8); n > 0; --n) run += static_cast<char>(Below(256));
        data.insert(at, run);
        break;
      }
      case 6:  // repeat a run
        if (size) {
          const size_t at = Below(size);
          // Copies up to 64 bytes starting at at and inserts them anywhere, including after the
          // last byte.
          const size_t length = 1 + Below(std::min<size_t>(64, size - at));
          data.insert(Below(size + 1), data.substr(at, length));
        }
        break;
      case 7: {  // splice in a piece of another seed
        const Bytes& other = seeds[Below(static_cast<unsigned>(seeds.size()))];
        if (other.empty()) break;
        const size_t from = Below(other.size());
        const size_t length = 1 + Below(std::min<size_t>(64, other.size() - from));
        const size_t at = Below(size + 1);
        // Replaces 0 to 64 bytes at at with a piece of up to 64 bytes from another seed; 0
        // replaced bytes makes it a pure insert. When at equals size, size - at is 0 and Below(1)
        // replaces nothing.
        data.replace(at, Below(std::min<size_t>(64, size - at) + 1), other.substr(from, length));
        break;
      }
      default:  // line ends and blanks matter to the text parts
        if (size) {
          static const char specials[] = {'\n', '\r', ' ', '\0', '.', '+', '\t'};
          // specials is a brace-initialized char array with no terminator, so sizeof gives exactly
          // its 7 entries.
          data[Below(size)] = specials[Below(sizeof specials)];
        }
        break;
    }
  }

  std::mt19937 random;
};

// Runs load(file) on every mutant until the time is up; returns the number of inputs tried.
int Fuzz(const std::string& name, const std::vector<Bytes>& seeds, const Bytes& randomPrefix,
         const std::function<void(const std::string&)>& load) {
  // memory-backed when possible: thousands of small files are written and truncated
  TempFolder dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
  // One file name is reused and each input overwrites the last, so after a crash the file holds
  // the input that caused it.
  const std::string input = dir.File("input.bin");
  std::fprintf(stderr, "[fuzz %s] seed %u, inputs in %s\n", name.c_str(), FuzzSeed(), dir.Path().c_str());
  // A fresh mutator per call restarts the sequence, so both readers' runs repeat exactly for one
  // seed.
  Mutator mutator(FuzzSeed());
  // steady_clock keeps clock changes from shortening or stretching the run, and the seconds in
  // double are converted to the clock's own duration type.
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(FuzzSeconds()));
  int tried = 0;
  // Stops after 200000 inputs or when time is up, but always tries at least 50, so a zero or tiny
  // ZUB_FUZZ_SECONDS still runs the reader.
  for (; tried < 200000 && (tried < 50 || std::chrono::steady_clock::now() < end); ++tried) {
    // One input in ten is pure random bytes, one in ten is random bytes behind the valid prefix,
    // and the rest are mutated seeds.
    const unsigned kind = mutator.Below(10);
    const Bytes data = kind == 0   ? mutator.RandomBytes(Bytes())
                       : kind == 1 ? mutator.RandomBytes(randomPrefix)
                                   : mutator.Mutate(seeds);
    WriteFile(input, data);
    try {
      load(input);
    } catch (const Exception&) {
      // a clean refusal
    } catch (const std::exception& e) {
      // Any other std::exception fails the run with the input in hex. This includes the
      // runtime_error the load callbacks throw for loaded but inconsistent data.
      ADD_FAILURE() << name << ": " << e.what() << " for input " << Hex(data);
      // Returning at the first failure leaves input.bin holding that input.
      return tried;
    } catch (...) {
      ADD_FAILURE() << name << ": unknown exception for input " << Hex(data);
      return tried;
    }
  }
  std::fprintf(stderr, "[fuzz %s] %d inputs\n", name.c_str(), tried);
  return tried;
}

// Three main categories with ids 0, 2 and 4, each with five subcategories whose ids are 0, 3, 6, 9
// and 12.
void AddCategories(mp3DataBase& db) {
  const char* mains[] = {"Genre", "Mood", "Decade"};
  const char* subs[] = {"Rock", "Pop", "Jazz", "\xc3\xa9t\xc3\xa9", "Blues"};
  int id = 0;
  for (const char* m : mains) {
    auto* main = new Cmp3MainCategory(m, id);
    id += 2;
    db.mainCategories.Add(main);
    for (int s = 0; s < 5; ++s) main->subCategories.Add(new Cmp3SubCategory(subs[s], s * 3));
  }
}

// A database with categories, search paths, nested folders with files, tags and presets.
void BuildFullDatabase(mp3DataBase& db, const TempFolder& dir) {
  // Categories come first, so the masks set below refer to main ids that exist: 2 * (i % 3) is 0,
  // 2 or 4.
  AddCategories(db);
  const std::string music = dir.File("music");
  const std::string other = dir.File("other");
  // Nested folders, and two files named one.mp3 in different folders, put repeated names under
  // different directories into the seed.
  for (const std::string& folder : {music, music + "/a", music + "/a/b", other}) {
    std::filesystem::create_directories(folder);
  }
  WriteFile(music + "/one.mp3", "1");
  WriteFile(music + "/a/two.ogg", "22");
  WriteFile(music + "/a/b/three.wav", "333");
  WriteFile(music + "/a/b/one.mp3", "dup");
  WriteFile(other + "/four.mpc", "4444");
  db.searchPaths->Insert(new std::string(music));
  db.searchPaths->Insert(new std::string(other));
  // Rescan(false) fills files and tags from the two search paths. The loop then gives tag i rating
  // 1 + i % 6 and mask 0x9 << i; for example, tag 1 gets rating 2 and mask 0x12 on main id 2.
  db.Rescan(false);
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    Cmp3Tag* tag = db.tags->GetAt(i);
    tag->rating = static_cast<uint8_t>(1 + i % 6);
    tag->categories.SetSubMask(static_cast<uint8_t>(2 * (i % 3)), 0x9u << i);
  }
  // A tag with no file on disk, so the seed holds a tag that no file record points to. If Insert
  // refuses it, the pointer is deleted here.
  auto* lost = new Cmp3Tag("gone.mp3", 3, 0, 0);
  lost->categories.SetSubMask(0, 1);
  if (db.tags->Insert(lost) < 0) delete lost;
  for (const char* name : {"Evening", "morning"}) {
    auto* preset = new CFilter("*a*", 4, 0, 0);
    preset->SetPresetName(name);
    preset->categorySets[0].SetSubMask(0, 3);
    preset->categorySets[2].SetSubMask(4, 1);
    if (db.presets.Insert(preset) < 0) delete preset;
  }
  // The top mask bit in the current filter's second set checks that all 32 bits are written.
  db.currentFilter->categorySets[1].SetSubMask(2, 0x80000000u);
}

// Saves a database filled by fill to seed.zubdb in dir and returns its bytes. Every call reuses
// that file name, so the bytes are read before the next call overwrites them.
Bytes SavedDatabase(const std::function<void(mp3DataBase&)>& fill, const TempFolder& dir) {
  const std::string file = dir.File("seed.zubdb");
  mp3DataBase db(file);
  fill(db);
  db.Save();
  return ReadFile(file);
}

// A file as a Windows writer makes it: separator 92 and backslash paths.
Bytes WindowsDatabase(const TempFolder& dir) {
  const std::string file = dir.File("windows.zubdb");
  {
    // Writes the fields with Stream in the order the loader reads them: header string, version 1,
    // separator 92, category text ending in ".end", two path lists, the current filter, a zero
    // count, then the tag records.
    Stream s(file, "wb");
    s.WriteString("Qorvindale");
    s.WriteInt(1);
    s.WriteInt(92);
    s.WriteLine(".+0 Genre");
    s.WriteLine("+0 Rock");
    s.WriteLine(".end");
    // Two search paths in backslash form, one relative to the database folder and one a whole
    // Windows path.
    s.WriteInt(2);
    s.WriteString("..\\music");
    s.WriteString("D:\\Music");
    s.WriteInt(2);
    s.WriteString("..\\music");
    s.WriteString("..\\music\\sub");
    CFilter("*", 6, 0, 0).Write(s);
    s.WriteInt(0);
    s.WriteInt(2);
    const char* names[] = {"a.mp3", "b.mp3"};
    // Each tag record is followed by three numbers: i, 100 + i and i again.
    for (int i = 0; i < 2; ++i) {
      Cmp3Tag tag(names[i], 2, 0, 0);
      tag.categories.SetSubMask(0, 1);
      tag.Write(s);
      s.WriteInt(i);
      s.WriteULong(100 + i);
      s.WriteInt(i);
    }
    // The stream is closed inside the block, so the file is complete before ReadFile reads it.
    s.Close();
  }
  return ReadFile(file);
}

}  // namespace

TEST(FuzzReaders, DatabaseLoaderRefusesDamageCleanly) {
  TempFolder dir;
  std::vector<Bytes> seeds;
  // Three seeds, an empty database, a full one and the hand-written Windows file, so mutations
  // start from different layouts.
  seeds.push_back(SavedDatabase([](mp3DataBase&) {}, dir));
  seeds.push_back(SavedDatabase([&dir](mp3DataBase& db) { BuildFullDatabase(db, dir); }, dir));
  seeds.push_back(WindowsDatabase(dir));
  // each seed loads as it is
  for (const Bytes& seed : seeds) {
    // Every seed must load unchanged first; otherwise refusals during fuzzing would say nothing
    // about damage.
    WriteFile(dir.File("check.zubdb"), seed);
    mp3DataBase db(dir.File("check.zubdb"));
    ASSERT_NO_THROW(db.Load());
  }
  const Bytes prefix = seeds[0].substr(0, 20);  // header, version and separator
  // The re-saved copy goes to a separate folder, memory-backed when /dev/shm exists, so it never
  // overwrites the fuzz input.
  TempFolder scratch(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
  const std::string resaved = scratch.File("resaved.zubdb");
  // Inside the callback an Exception from Load counts as a clean refusal, while each check below
  // throws runtime_error, which Fuzz reports as a failure.
  const int tried = Fuzz("zubdb", seeds, prefix, [&resaved](const std::string& file) {
    mp3DataBase db(file);
    db.Load();
    // what loads is consistent: files numbered in order, linked both ways, tags sorted
    for (int i = 0; i < db.files->GetCount(); ++i) {
      Cmp3File* f = db.files->GetAt(i);
      // Each file must sit at its own index and point to a tag that points back to it.
      if (f->index != i || !f->tag || f->tag->file != f) throw std::runtime_error("file list inconsistent");
      // The result is ignored; the call only makes whatever loaded build a full path.
      f->GetFullPath();
    }
    if (!db.tags->IsSorted()) throw std::runtime_error("tags not sorted after load");
    // and must save and load again: a save that throws after a good load is a fault too
    db.path = resaved;
    try {
      db.Save();
    } catch (const Exception& e) {
      throw std::runtime_error("loaded but did not save: " + e.GetText());
    }
    mp3DataBase again(resaved);
    try {
      again.Load();
    } catch (const Exception& e) {
      throw std::runtime_error("a saved database did not load again: " + e.GetText());
    }
  });
  EXPECT_GT(tried, 0);
}

TEST(FuzzReaders, CategoryReaderRefusesDamageCleanly) {
  TempFolder dir;
  std::vector<Bytes> seeds;
  {
    mp3DataBase db(dir.File("x.zubdb"));
    AddCategories(db);
    db.SaveCategories(dir.File("seed.zubcat"));
    const Bytes crlf = ReadFile(dir.File("seed.zubcat"));
    seeds.push_back(crlf);
    Bytes lf;
    for (char c : crlf)
      if (c != '\r') lf += c;
    seeds.push_back(lf);
    seeds.push_back("\xEF\xBB\xBF" + lf);
    // Lines with and without ids and spaces, ids 200 and 31 at the ends of the checked ranges, and
    // "+ x" with no digit after the plus.
    seeds.push_back(".Genre\r\nRock\r\n+7Pop\r\n.+200 Decade\r\n+31 Nineties\r\n+ x\r\n.end\r\n");
  }
  for (const Bytes& seed : seeds) {
    WriteFile(dir.File("check.zubcat"), seed);
    mp3DataBase db(dir.File("x.zubdb"));
    // Each seed must load as it is; the hex dump shows which one did not.
    ASSERT_NO_THROW(db.LoadCategories(dir.File("check.zubcat"))) << Hex(seed);
  }
  TempFolder scratch(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
  const std::string resaved = scratch.File("resaved.zubcat");
  // The prefix ".+" makes random inputs begin like a main category line with an id.
  const int tried = Fuzz("zubcat", seeds, Bytes(".+"), [&dir, &resaved](const std::string& file) {
    // Both databases use the x.zubdb path but are never saved; only their category trees are
    // written and compared.
    mp3DataBase db(dir.File("x.zubdb"));
    db.LoadCategories(file);
    // What loads saves, and reads back as the same tree.
    try {
      db.SaveCategories(resaved);
    } catch (const Exception& e) {
      throw std::runtime_error("loaded but did not save: " + e.GetText());
    }
    mp3DataBase again(dir.File("x.zubdb"));
    try {
      again.LoadCategories(resaved);
    } catch (const Exception& e) {
      throw std::runtime_error("a saved category file did not load again: " + e.GetText());
    }
    // The reloaded tree must match in count, then in each main's id and name and each
    // subcategory's id and name, in the same order.
    if (again.mainCategories.GetCount() != db.mainCategories.GetCount())
      throw std::runtime_error("the tree changed on its way through a file");
    for (int m = 0; m < db.mainCategories.GetCount(); ++m) {
      const Cmp3MainCategory* a = db.mainCategories.GetAt(m);
      const Cmp3MainCategory* b = again.mainCategories.GetAt(m);
      bool same = a->id == b->id && a->name == b->name &&
                  a->subCategories.GetCount() == b->subCategories.GetCount();
      for (int s = 0; same && s < a->subCategories.GetCount(); ++s)
        same = a->subCategories.GetAt(s)->id == b->subCategories.GetAt(s)->id &&
               a->subCategories.GetAt(s)->name == b->subCategories.GetAt(s)->name;
      if (!same) throw std::runtime_error("the tree changed on its way through a file");
    }
    // Whatever a damaged file held, loaded main ids must lie in 0..255, the range of the uint8_t
    // main id in SetSubMask, and sub ids in 0..31, one per bit of a 32-bit sub-mask.
    for (int m = 0; m < db.mainCategories.GetCount(); ++m) {
      const Cmp3MainCategory* main = db.mainCategories.GetAt(m);
      if (main->id < 0 || main->id > 255) throw std::runtime_error("main id out of range");
      for (int s = 0; s < main->subCategories.GetCount(); ++s) {
        const int id = main->subCategories.GetAt(s)->id;
        if (id < 0 || id > 31) throw std::runtime_error("sub id out of range");
      }
    }
  });
  EXPECT_GT(tried, 0);
}
