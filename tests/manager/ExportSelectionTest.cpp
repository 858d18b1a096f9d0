// Which rows an export takes, and the limit it takes them against.
#include "manager/ExportSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/MersenneTwister.h"

namespace {

constexpr uint64_t MB = 1024 * 1024;

TEST(ExportSelectionTest, LimitTextBecomesKilobytesOrIsRefused) {
  struct Case {
    const char* text;
    bool fits;
    uint64_t kb;
  } cases[] = {
      {"650", true, 650 * 1024},
      {"<unlimited>", true, 0x7FFFFFFF},
      {"  12 MB", true, 12 * 1024},  // leading blanks, the rest ignored
      {"", true, 0},
      {"abc", true, 0},
      {"4194303", true, 4194303ull * 1024},
      {"4194304", false, 0},  // its KB no longer fit 32 bits
      {"99999999999999999999999", false, 0},
      {"-5", false, 0},
      {" -1", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t kb = 12345;
    EXPECT_EQ(ParseExportLimit(c.text, kb), c.fits) << c.text;
    if (c.fits) {
      EXPECT_EQ(kb, c.kb) << c.text;
    }
  }
}

// Rows of the given sizes in bytes; a negative size is a file that is gone.
std::vector<long> Select(const std::vector<long long>& sizes, uint64_t limitKb, bool shuffle = false,
                         uint32_t seed = 5489) {
  MersenneTwister random;
  random.Initialize(seed);
  return SelectExportRows(static_cast<long>(sizes.size()), limitKb, shuffle, random,
                          [&sizes](long row, uint64_t& bytes) {
                            if (sizes[static_cast<size_t>(row)] < 0) return false;
                            bytes = static_cast<uint64_t>(sizes[static_cast<size_t>(row)]);
                            return true;
                          });
}

TEST(ExportSelectionTest, ListOrderFillsTheLimitAndSkipsWhatDoesNotFit) {
  const uint64_t cd = 650 * 1024;
  // A first file of 700 MB is a miss; the walk goes on; a vanished file is neither.
  EXPECT_EQ(Select({700 * MB, -1, 300 * MB, 400 * MB, 300 * MB, 10 * MB}, cd), (std::vector<long>{2, 4, 5}));
  // Each file costs its KB plus 4: two files of exactly half the limit do not both fit.
  EXPECT_EQ(Select({325 * MB, 325 * MB}, cd), (std::vector<long>{0}));
  // Every file, unlimited; nothing with a limit of 0 or without rows.
  EXPECT_EQ(Select({1, 2, 3}, EXPORT_UNLIMITED_KB), (std::vector<long>{0, 1, 2}));
  EXPECT_TRUE(Select({1, 2, 3}, 0).empty());
  EXPECT_TRUE(Select({}, cd).empty());
}

TEST(ExportSelectionTest, FiftyMissesInARowEndTheSelection) {
  std::vector<long long> sizes(60, 700 * MB);
  sizes.push_back(1);
  EXPECT_TRUE(Select(sizes, 650 * 1024).empty());
  sizes.erase(sizes.begin() + 49, sizes.begin() + 60);  // 49 misses, then the small file
  EXPECT_EQ(Select(sizes, 650 * 1024), (std::vector<long>{49}));
}

TEST(ExportSelectionTest, FilesOver4GiBAreNeverSmall) {
  const uint64_t dvd = 4483 * 1024;
  // 5 GiB is 1 GiB in its low 32 bits; it must not pass as that.
  EXPECT_EQ(Select({5 * 1024 * MB, 100 * MB}, dvd), (std::vector<long>{1}));
  EXPECT_EQ(Select({5 * 1024 * MB}, EXPORT_UNLIMITED_KB), (std::vector<long>{0}));
}

TEST(ExportSelectionTest, ShuffleDrawsEveryRowOnceInTheGeneratorsOrder) {
  const std::vector<long long> sizes(200, 1);
  const std::vector<long> drawn = Select(sizes, EXPORT_UNLIMITED_KB, true);
  std::vector<long> sorted = drawn;
  std::sort(sorted.begin(), sorted.end());
  std::vector<long> all(200);
  for (long i = 0; i < 200; ++i) all[static_cast<size_t>(i)] = i;
  EXPECT_EQ(sorted, all);  // each row once
  EXPECT_NE(drawn, all);   // not in list order
  EXPECT_EQ(Select(sizes, EXPORT_UNLIMITED_KB, true), drawn);  // the same seed, the same order
  EXPECT_NE(Select(sizes, EXPORT_UNLIMITED_KB, true, 1), drawn);
  // The first row follows NextReal: floor(r x count).
  MersenneTwister random;
  random.Initialize(5489);
  EXPECT_EQ(drawn.front(), static_cast<long>(random.NextReal() * 200));
  // With a limit, the draw stops when it is reached.
  EXPECT_EQ(Select(std::vector<long long>(200, 1020 * 1024), 10 * 1024, true).size(), 10u);
}

}  // namespace
