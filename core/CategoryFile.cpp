// The category text: ".zubcat" files and the category block of a database file.
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/CategoryText.h"
#include "core/FileFunctions.h"
#include "platform/SafeSave.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"

namespace {

// Same limit as kMaxLine in CategoryText.cpp, so a name that passes the writer's checks fits a
// line here.
constexpr int MAX_LINE = 4095;

// A refusal that says what is wrong.
[[noreturn]] void Refuse(const std::string& problem) { throw Exception(ERR_CATEGORY_STRUCTURE, problem); }

}  // namespace

// Reads a "+<id>" prefix and returns where the name begins. Text without a leading '+' comes back
// unchanged, with id keeping the caller's value. Example: "+12 Rock" sets id to 12 and returns
// "Rock"; "+7" sets 7 and returns an empty name.
const char* ParseIdPrefix(const char* text, int& id) {
  if (!text || text[0] != '+') return text;
  const char* p = text + 1;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    // Accumulation stops once value reaches INT_MAX, so the largest value reached stays below 10 *
    // INT_MAX + 10, which a long long holds.
    if (value < INT_MAX) value = value * 10 + (*p - '0');
    ++p;
  }
  if (value > INT_MAX) value = INT_MAX;  // out of every id range; the reader refuses it
  id = static_cast<int>(negative ? -value : value);
  // The name starts after the first blank anywhere in the text. Example: "+3x Jazz" gives id 3 and
  // the name "Jazz".
  const char* blank = std::strchr(text, ' ');
  return blank ? blank + 1 : p;
}

void mp3DataBase::WriteCategories(Stream& stream) {
  // What the reader would refuse is refused before the first line.
  CheckCategoryTree(mainCategories);
  for (int m = 0; m < mainCategories.GetCount(); ++m) {
    const Cmp3MainCategory* main = mainCategories.GetAt(m);
    // Example: main id 3 named "Rock" is written as ".+3 Rock". The leading dot is how the reader
    // tells a main line from the sub lines that follow it.
    stream.WriteLine((".+" + std::to_string(main->id) + " " + main->name).c_str());
    for (int s = 0; s < main->subCategories.GetCount(); ++s) {
      const Cmp3SubCategory* sub = main->subCategories.GetAt(s);
      stream.WriteLine(("+" + std::to_string(sub->id) + " " + sub->name).c_str());
    }
  }
  // The block ends with ".end", which stops the reader there; in a database file the records after
  // it are then not read as categories.
  stream.WriteLine(".end");
}

void mp3DataBase::ReadCategories(Stream& stream) {
  mainCategories.Clear();
  if (stream.Eof()) throw Exception(ERR_NO_CATEGORIES, "");
  // A line without "+id" takes one past the previous id at its level, and sub ids restart at 0
  // under each main line. Example: ".+5 Jazz" then ".Blues" gives ids 5 and 6.
  int nextMainId = 0;
  int nextSubId = 0;
  int mainCount = 0;
  Cmp3MainCategory* current = nullptr;
  // One byte more than the longest line: a line that fills it is too long.
  char buffer[MAX_LINE + 2];
  bool first = true;
  while (stream.ReadLine(buffer, sizeof buffer)) {
    if (std::strlen(buffer) > static_cast<size_t>(MAX_LINE))
      Refuse("A line is longer than " + std::to_string(MAX_LINE) + " characters.");
    char* line = buffer;
    if (first && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;  // UTF-8 byte order mark
    first = false;
    TrimSpaces(line);
    if (std::strcmp(line, ".end") == 0) return;
    if (line[0] == '\0') continue;
    if (line[0] == '.') {
      int id = nextMainId;
      // line + 1 skips the dot, so ParseIdPrefix sees either "+id name" or a bare name.
      const char* name = ParseIdPrefix(line + 1, id);
      auto main = std::make_unique<Cmp3MainCategory>(name, id);
      current = main.get();
      mainCategories.Add(std::move(main));
      // What loads must save again: the writer's own rules.
      if (mainCategories.GetCount() > MAX_MAIN_CATEGORIES) Refuse(TooManyMains(mainCategories.GetCount()));
      const std::string problem = MainCategoryProblem(*current);
      if (!problem.empty()) Refuse(problem);
      nextMainId = id + 1;
      nextSubId = 0;
      ++mainCount;
    } else {
      if (!current) Refuse("A sub category comes before the first main category.");
      int id = nextSubId;
      const char* name = ParseIdPrefix(line, id);
      auto sub = std::make_unique<Cmp3SubCategory>(name, id);
      // The reference is taken before the move, because sub is empty afterwards while the entry
      // itself stays owned by the array.
      const Cmp3SubCategory& added = *sub;
      current->subCategories.Add(std::move(sub));
      if (current->subCategories.GetCount() > MAX_SUB_CATEGORIES) Refuse(TooManySubs(*current));
      const std::string problem = SubCategoryProblem(added);
      if (!problem.empty()) Refuse(problem);
      nextSubId = id + 1;
    }
  }
  // The text ended without ".end".
  if (mainCount == 0) throw Exception(ERR_NO_CATEGORIES, "");
}

void mp3DataBase::LoadCategories(const std::string& file) {
  // Links are read by path, then matched against the opened descriptor. They are stored, together
  // with categoryFile, only after ReadCategories succeeds, so a failed read leaves both unchanged.
  PathLinks links = LinksOf(file);
  Stream stream(file, "r");
  links = LinksOfOpened(std::move(links), stream.Descriptor());
  ReadCategories(stream);
  categoryFile = file;
  categoryFileLinks = std::move(links);
}

std::string mp3DataBase::LinkChangeOfCategoryFile(const std::string& file, const PathLinks& picked) const {
  // The comparison uses the links recorded at load when file is the loaded category file, and the
  // caller's picked links otherwise.
  return LinkChange(IsCategoryFile(file) ? categoryFileLinks : picked, LinksOf(file));
}

void mp3DataBase::SaveCategories(const std::string& file, const PathLinks& picked) {
  CheckCategoryTree(mainCategories);
  const bool inPlace = IsCategoryFile(file);
  SafeSave temp(file, inPlace ? categoryFileLinks : picked);
  if (!temp.IsOpen())
    throw Exception(temp.LinksChanged() ? ERR_FILE_WRITE : ERR_FILE_OPEN, "File: " + file + "\n\n" + temp.Failure());
  {
    Stream stream(temp.Fd(), file, "w");  // text mode: CR LF line ends
    WriteCategories(stream);
    // Synced and closed inside the block, so everything written has reached the file before Commit
    // runs.
    stream.Sync();
    stream.Close();
  }
  if (!temp.Commit()) throw Exception(ERR_FILE_WRITE, "File: " + file + "\n\n" + temp.Failure());
  // Only a save over the loaded file refreshes the recorded links; a save elsewhere leaves them as
  // they were.
  if (inPlace) categoryFileLinks = temp.Links();
}
