/*
 * Parses the export size limit and picks which rows an export takes under that limit, either in
 * list order or by random draws that never repeat a row. ParseExportLimit yields the KB limit that
 * SelectExportRows takes. SelectExportRows asks sizeOf for each row's bytes and charges ExportCost
 * KB per row against the limit.
 */
#include "manager/ExportSelection.h"

#include <cmath>

#include "core/MersenneTwister.h"

bool ParseExportLimit(const std::string& text, uint64_t& limitKb) {
  if (text == "<unlimited>") {
    limitKb = EXPORT_UNLIMITED_KB;
    return true;
  }
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // A minus sign is refused before any digit is read, so "-5" fails rather than parsing as 0.
  if (i < text.size() && text[i] == '-') return false;
  if (i < text.size() && text[i] == '+') ++i;
  uint64_t megabytes = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    megabytes = megabytes * 10 + static_cast<uint64_t>(text[i] - '0');
    // The check runs after every digit, so megabytes never grows past one step beyond the maximum
    // and cannot overflow; "4194304" fails.
    if (megabytes > EXPORT_MAX_MEGABYTES) return false;
  }
  // "12 MB" gives 12 * 1024 = 12288 KB; text without leading digits gives 0, which
  // SelectExportRows answers with no rows.
  limitKb = megabytes * 1024;
  return true;
}

namespace {

// A random row not taken yet: the drawn one, else the next free one after it, else before it.
long DrawRow(long rowCount, MersenneTwister& random, const std::vector<bool>& taken) {
  long n = static_cast<long>(std::floor(random.NextReal() * static_cast<double>(rowCount)));
  // Clamps n into the rows should the scaled draw come out equal to rowCount.
  if (n >= rowCount) n = rowCount - 1;
  if (!taken[static_cast<size_t>(n)]) return n;
  for (long k = n + 1; k < rowCount; ++k)
    if (!taken[static_cast<size_t>(k)]) return k;
  for (long k = n - 1; k >= 0; --k)
    if (!taken[static_cast<size_t>(k)]) return k;
  // Not reached from SelectExportRows, which stops once every row is taken.
  return -1;
}

}  // namespace

std::vector<long> SelectExportRows(long rowCount, uint64_t limitKb, bool shuffle, MersenneTwister& random,
                                   const std::function<bool(long row, uint64_t& bytes)>& sizeOf) {
  std::vector<long> chosen;
  if (limitKb == 0 || rowCount <= 0) return chosen;
  // Only the shuffle mode needs the taken flags.
  std::vector<bool> taken(shuffle ? static_cast<size_t>(rowCount) : 0, false);
  long takenCount = 0;
  long n = 0;
  uint64_t total = 0;
  int misses = 0;
  for (;;) {
    if (shuffle) {
      n = DrawRow(rowCount, random, taken);
      taken[static_cast<size_t>(n)] = true;
      ++takenCount;
    }
    uint64_t bytes = 0;
    if (sizeOf(n, bytes)) {
      const uint64_t cost = ExportCost(bytes);
      // A miss example: limit 100 KB, total 90, a 10240-byte file costs 14 KB, so it is skipped.
      // Only a chosen row resets misses; an unreadable size neither counts nor resets.
      if (total + cost > limitKb) {
        if (++misses >= 50) break;
      } else {
        total += cost;
        chosen.push_back(n);
        misses = 0;
      }
    }
    if (!shuffle && ++n >= rowCount) break;
    if (shuffle && takenCount >= rowCount) break;
    if (total >= limitKb) break;
  }
  return chosen;
}
