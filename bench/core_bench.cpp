// Rescan, Save, Load and the filter test on a generated library, each against a reference
// measured in the same run.
//   core_bench [files] [folders]      default 100000 files in 2000 folders
//   core_bench --small                 5000 files in 100 folders
// The library goes to $TMPDIR (default /tmp); the database file to /dev/shm when it exists, so
// that the save's final sync to disk costs next to nothing and the figure is the save itself.
// Times are CPU times (user + system) of this process, the median of five runs after a warm-up.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/FilterTest.h"
#include "bench/BenchSize.h"
#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// CPU time of the process (user and system): steadier than the wall clock on a busy machine,
// and every figure and its reference are measured the same way.
double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& run) {
  const double start = CpuNow();
  run();
  return CpuNow() - start;
}

// Median of several runs after one warm-up run.
double Median(const std::function<void()>& run, int runs = 5) {
  run();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(Seconds(run));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

long regularFiles = 0;
int CountRegular(const char*, const struct stat* info, int type, FTW*) {
  if (type == FTW_F && S_ISREG(info->st_mode)) ++regularFiles;
  return 0;
}

// find -type f: readdir with the entry types, no stat.
long ReaddirWalk(const std::string& folder) {
  long count = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (entry->d_type == DT_REG)
      ++count;
    else if (entry->d_type == DT_DIR)
      subfolders.push_back(folder + "/" + entry->d_name);
  }
  closedir(dir);
  for (const std::string& sub : subfolders) count += ReaddirWalk(sub);
  return count;
}

void Generate(const std::string& root, int files, int folders) {
  const int groups = std::max(1, folders / 50);
  const int perFolder = files / folders;
  int made = 0;
  for (int f = 0; f < folders; ++f) {
    char folder[256];
    std::snprintf(folder, sizeof folder, "%s/Group %02d/Album %04d", root.c_str(), f % groups, f);
    fs::create_directories(folder);
    const int count = f == folders - 1 ? files - made : perFolder;
    for (int i = 0; i < count; ++i, ++made) {
      char file[512];
      std::snprintf(file, sizeof file, "%s/Artist %04d - Song %06d.%s", folder, f, made, made % 5 ? "mp3" : "ogg");
      const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || write(fd, "ID3 small media file", 20) != 20) {
        std::perror(file);
        std::exit(1);
      }
      close(fd);
    }
  }
}

void Row(const char* what, double value, const char* unit, const char* reference, double refValue) {
  std::printf("%-44s %8.1f %-6s | %-28s %10.1f %-6s | ratio %.2f\n", what, value, unit, reference,
              refValue, unit, value / refValue);
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = bench::SmallRun(argc, argv);
  const int files = small ? 5000 : argc > 1 ? std::atoi(argv[1]) : 100000;
  const int folders = small ? 100 : argc > 2 ? std::atoi(argv[2]) : 2000;
  if (files < 1 || folders < 1 || folders > files) {
    std::fprintf(stderr, "usage: core_bench [files] [folders] | --small\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  const zubtest::TempFolder rootFolder(tmp ? tmp : "");
  const zubtest::TempFolder databaseFolder(fs::exists("/dev/shm") ? "/dev/shm" : (tmp ? tmp : ""));
  const std::string root = rootFolder.Path();
  const std::string dbFolder = databaseFolder.Path();
  std::printf("Generating %d media files in %d folders below %s ...\n", files, folders, root.c_str());
  Generate(root, files, folders);

  mp3DataBase db(dbFolder + "/bench.zubdb");
  db.searchPaths->Insert(new std::string(root));

  // Rescan against plain walks of the same tree, all with a warm cache.
  const double nftwWalk = Median([&] {
    regularFiles = 0;
    nftw(root.c_str(), CountRegular, 64, FTW_PHYS);
  });
  long readdirFiles = 0;
  const double readdirWalk = Median([&] { readdirFiles = ReaddirWalk(root); });
  const double firstScan = Seconds([&] { db.Rescan(true); });
  const double rescan = Median([&] { db.Rescan(false); });
  if (db.files->GetCount() != files || regularFiles != files || readdirFiles != files) {
    std::fprintf(stderr, "counts differ: scan %d, nftw %ld, readdir %ld\n", db.files->GetCount(),
                 regularFiles, readdirFiles);
    return 1;
  }
  std::printf("\n%d files, %d folders\n", files, folders);
  Row("Rescan (tags kept)", rescan * 1e3, "ms", "nftw walk (stat per entry)", nftwWalk * 1e3);
  Row("Rescan (tags kept)", rescan * 1e3, "ms", "readdir walk (no stat)", readdirWalk * 1e3);
  Row("Rescan (new database)", firstScan * 1e3, "ms", "nftw walk (stat per entry)", nftwWalk * 1e3);

  // Ratings and categories as a tagged library would have them.
  std::mt19937 random(7);
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    Cmp3Tag* tag = db.tags->GetAt(i);
    tag->rating = static_cast<uint8_t>(random() % 7);
    const int entries = static_cast<int>(random() % 4);
    for (int e = 0; e < entries; ++e) tag->categories.SetSubMask(static_cast<uint8_t>(random() % 12), 1u << (random() % 8));
  }
  const int tagCount = db.tags->GetCount();

  // Save and Load against moving the same bytes with plain stdio.
  const double save = Median([&] { db.Save(); });
  const std::string bytes = [&] {
    FILE* in = std::fopen(db.path.c_str(), "rb");
    std::string data(static_cast<size_t>(fs::file_size(db.path)), '\0');
    if (!in || std::fread(data.data(), 1, data.size(), in) != data.size()) std::exit(1);
    std::fclose(in);
    return data;
  }();
  const std::string copy = dbFolder + "/copy.bin";
  const double plainWrite = Median([&] {
    FILE* out = std::fopen(copy.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
  });
  // Load alone: the database is made before and destroyed after the clock runs. "Warm": the heap
  // still holds the memory of the copy loaded before, as in a program that opens databases one
  // after another. "Fresh memory": the heap has given that memory back first (malloc_trim), so
  // the load also pays for the kernel's page faults, as in a process that starts and loads.
  const auto timeLoads = [&](bool trim) {
    std::vector<double> times;
    for (int i = 0; i < 6; ++i) {
      if (trim) malloc_trim(0);
      auto loaded = std::make_unique<mp3DataBase>(db.path);
      const double t = Seconds([&] { loaded->Load(); });
      if (i > 0) times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  const double load = timeLoads(false);
  const double loadFresh = timeLoads(true);
  const double plainRead = Median([&] {
    std::string data(bytes.size(), '\0');
    FILE* in = std::fopen(copy.c_str(), "rb");
    if (std::fread(data.data(), 1, data.size(), in) != data.size()) std::exit(1);
    std::fclose(in);
  });
  // The same database as zubManager has it after opening the file.
  mp3DataBase opened(db.path);
  opened.Load();
  opened.path = dbFolder + "/opened.zubdb";
  const double saveOpened = Median([&] { opened.Save(); });
  std::printf("\n%d tags, database file %zu bytes\n", tagCount, bytes.size());
  Row("Save", save * 1e9 / tagCount, "ns/tag", "fwrite of the same bytes", plainWrite * 1e9 / tagCount);
  Row("Save (loaded database)", saveOpened * 1e9 / tagCount, "ns/tag", "fwrite of the same bytes", plainWrite * 1e9 / tagCount);
  Row("Load (warm heap)", load * 1e9 / tagCount, "ns/tag", "fread of the same bytes", plainRead * 1e9 / tagCount);
  Row("Load (fresh memory)", loadFresh * 1e9 / tagCount, "ns/tag", "fread of the same bytes", plainRead * 1e9 / tagCount);

  // The filter test over all tags of the opened database (as zubStation and zubManager filter
  // it), against a loop that only reads each tag's rating and name length.
  const int rounds = 20;
  long touched = 0;
  const double touchTime = Median([&] {
    touched = 0;
    for (int r = 0; r < rounds; ++r)
      for (int i = 0; i < tagCount; ++i) {
        const Cmp3Tag* tag = opened.tags->GetAt(i);
        touched += tag->rating + static_cast<long>(tag->name.size());
      }
  });
  const double perTouch = touchTime * 1e9 / (rounds * tagCount);
  std::printf("\n");
  for (const char* name : {"*", "*song*"}) {
    CFilter filter(name, 4, 0, 0);
    filter.categorySets[CATEGORY_SET_ALL].SetSubMask(1, 0x1);
    filter.categorySets[CATEGORY_SET_INCLUDE].SetSubMask(1, 0x3);
    filter.categorySets[CATEGORY_SET_INCLUDE].SetSubMask(5, 0xF);
    filter.categorySets[CATEGORY_SET_EXCLUDE].SetSubMask(7, 0x10);
    const WildcardPattern pattern(filter.name);
    for (bool withCategories : {true, false}) {
      long passed = 0;
      const double time = Median([&] {
        passed = 0;
        for (int r = 0; r < rounds; ++r)
          for (int i = 0; i < tagCount; ++i)
            passed += FilterTest(filter, *opened.tags->GetAt(i), pattern, withCategories);
      });
      char what[64];
      std::snprintf(what, sizeof what, "Filter \"%s\" %s (%ld pass)", name,
                    withCategories ? "categories+name" : "name only", passed / rounds);
      Row(what, time * 1e9 / (rounds * tagCount), "ns/tag", "read rating and name", perTouch);
    }
  }
  if (touched == 42) std::printf("\n");  // keeps the reference loop

  return 0;
}
