/*
 * Builds the file list rows of the main window from the database for a view, a sort mode and a
 * name wildcard, along with the counts of shown files, their whole MiB and the untagged files.
 * BuildRows calls AddRows once, or twice for the status sort, then may sort the rows by label.
 */
#include "manager/FileRows.h"

#include <algorithm>

#include "core/FilterTest.h"
#include "core/WildcardPattern.h"
#include "core/mp3DataBase.h"
#include "util/Ascii.h"

namespace {
// Each file adds only its whole MiB: 3,500,000 bytes adds 3.
constexpr unsigned kMebibyte = 1048576;
}

int CompareRowLabels(const std::string& a, const std::string& b) {
  const int folded = CompareNoCaseAscii(a, b);
  // Example: "abc" and "ABC" fold equal, then bytes decide: 'A' is 65 and 'a' is 97, so "ABC"
  // comes first.
  return folded != 0 ? folded : CompareBytes(a, b);
}

void SortRowsByLabel(std::vector<Cmp3Tag*>& rows) {
  // Folding each name once makes the many comparisons of the sort plain byte compares.
  struct Keyed {
    std::string folded;
    Cmp3Tag* tag;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (Cmp3Tag* tag : rows) {
    // Each name is folded once, not in every comparison the sort makes.
    keyed.push_back({ToLowerAscii(tag->name), tag});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int folded = CompareBytes(a.folded, b.folded);
    // Ties of the folded names are broken by the raw bytes of the names.
    return folded != 0 ? folded < 0 : CompareBytes(a.tag->name, b.tag->name) < 0;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].tag;
}

void AddRows(FileRows& out, const mp3DataBase& database, bool filterView,
             const WildcardPattern& pattern, ERowKind kind) {
  // Reset on every call because the status sort calls twice and each pass counts the whole
  // database; rows and shown counts accumulate across both.
  out.untaggedCount = 0;
  const PtrArray<Cmp3File>& files = *database.files;
  const int count = files.GetCount();
  for (int i = 0; i < count; ++i) {
    const Cmp3File* file = files.GetAt(i);
    Cmp3Tag* tag = file->tag;
    // A file without a tag is neither listed nor counted as untagged.
    if (tag == nullptr) continue;
    const bool tagged = tag->IsTagged();
    // Counted before the kind and filter checks, so it covers the whole database.
    if (!tagged) ++out.untaggedCount;
    if ((kind == ROWS_TAGGED && !tagged) || (kind == ROWS_UNTAGGED && tagged)) continue;
    // The filter view applies the whole filter test; the file view only the pattern.
    if (!FilterTest(*database.currentFilter, *tag, pattern, filterView)) continue;
    out.rows.push_back(tag);
    ++out.shownCount;
    out.shownMegabytes += file->size / kMebibyte;
  }
}

FileRows BuildRows(const mp3DataBase& database, bool filterView, ESortMode sort,
                   const std::string& wildcard) {
  FileRows out;
  const WildcardPattern pattern(wildcard.c_str());
  // Only the file view has the status sort: tagged files in one pass, then untagged in a second.
  if (!filterView && sort == SORT_STATUS) {
    AddRows(out, database, filterView, pattern, ROWS_TAGGED);
    AddRows(out, database, filterView, pattern, ROWS_UNTAGGED);
  } else {
    AddRows(out, database, filterView, pattern, ROWS_ALL);
  }
  if (sort == SORT_ALPHABETIC) SortRowsByLabel(out.rows);
  return out;
}
