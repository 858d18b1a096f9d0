#pragma once
// The rows of the file list for a view, sort mode and name wildcard, and the counts the status
// line shows.
#include <string>
#include <vector>

#include "manager/ViewTypes.h"

class Cmp3Tag;
class WildcardPattern;
class mp3DataBase;

struct FileRows {
  std::vector<Cmp3Tag*> rows;  // the tag of each row; its file is rows[i]->file
  long shownCount = 0;
  long shownMegabytes = 0;  // sum of each listed file's whole MiB
  long untaggedCount = 0;   // of the whole database, whatever is listed
};

// Adds the files of the given kind that pass the view (the filter view applies the current
// filter's rating and category sets) and the pattern, in database order.
void AddRows(FileRows& out, const mp3DataBase& database, bool filterView,
             const WildcardPattern& pattern, ERowKind kind);

// All rows of a view: the status sort of the file view lists tagged files first; the alphabetic
// sort orders the labels with CompareRowLabels.
FileRows BuildRows(const mp3DataBase& database, bool filterView, ESortMode sort,
                   const std::string& wildcard);

// The one order of the alphabetic sort: ASCII letters folded, then byte order, so that names that
// differ only in letter case keep a fixed order.
int CompareRowLabels(const std::string& a, const std::string& b);

// Orders rows by CompareRowLabels of their names.
void SortRowsByLabel(std::vector<Cmp3Tag*>& rows);
