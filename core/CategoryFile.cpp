// The category text: ".zubcat" files and the category block of a database file.
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/FileFunctions.h"
#include "core/SafeSave.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"

namespace {

constexpr int MAX_LINE = 4095;

void WriteCategoryLine(Stream& stream, const std::string& line) {
  // What the reader could not take back as the same line is refused here.
  if (line.size() > static_cast<size_t>(MAX_LINE) || line.find_first_of("\r\n") != std::string::npos ||
      line.find('\0') != std::string::npos)
    throw Exception(ERR_FILE_WRITE, "File: " + stream.GetPath());
  stream.WriteLine(line.c_str());
}

}  // namespace

const char* ParseIdPrefix(const char* text, int& id) {
  if (!text || text[0] != '+') return text;
  const char* p = text + 1;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < INT_MAX) value = value * 10 + (*p - '0');
    ++p;
  }
  if (value > INT_MAX) value = INT_MAX;  // out of every id range; the reader refuses it
  id = static_cast<int>(negative ? -value : value);
  const char* blank = std::strchr(text, ' ');
  return blank ? blank + 1 : p;
}

void mp3DataBase::WriteCategories(Stream& stream) {
  for (int m = 0; m < mainCategories.GetCount(); ++m) {
    const Cmp3MainCategory* main = mainCategories.GetAt(m);
    WriteCategoryLine(stream, ".+" + std::to_string(main->id) + " " + main->name);
    for (int s = 0; s < main->subCategories.GetCount(); ++s) {
      const Cmp3SubCategory* sub = main->subCategories.GetAt(s);
      WriteCategoryLine(stream, "+" + std::to_string(sub->id) + " " + sub->name);
    }
  }
  stream.WriteLine(".end");
}

void mp3DataBase::ReadCategories(Stream& stream) {
  mainCategories.Clear();
  if (stream.Eof()) throw Exception(ERR_NO_CATEGORIES, "");
  int nextMainId = 0;
  int nextSubId = 0;
  int mainCount = 0;
  Cmp3MainCategory* current = nullptr;
  // One byte more than the longest line: a line that fills it is too long.
  char buffer[MAX_LINE + 2];
  bool first = true;
  while (stream.ReadLine(buffer, sizeof buffer)) {
    if (std::strlen(buffer) > static_cast<size_t>(MAX_LINE)) throw Exception(ERR_CATEGORY_STRUCTURE, "");
    char* line = buffer;
    if (first && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;  // UTF-8 byte order mark
    first = false;
    TrimSpaces(line);
    if (std::strcmp(line, ".end") == 0) return;
    if (line[0] == '\0') continue;
    if (line[0] == '.') {
      int id = nextMainId;
      const char* name = ParseIdPrefix(line + 1, id);
      if (id < 0 || id >= MAX_MAIN_CATEGORIES || mainCategories.GetCount() >= MAX_MAIN_CATEGORIES)
        throw Exception(ERR_CATEGORY_STRUCTURE, "");
      std::unique_ptr<Cmp3MainCategory> main(new Cmp3MainCategory(name, id));
      mainCategories.Add(main.get());
      current = main.release();
      nextMainId = id + 1;
      nextSubId = 0;
      ++mainCount;
    } else {
      if (!current) throw Exception(ERR_CATEGORY_STRUCTURE, "");
      int id = nextSubId;
      const char* name = ParseIdPrefix(line, id);
      if (id < 0 || id >= MAX_SUB_CATEGORIES || current->subCategories.GetCount() >= MAX_SUB_CATEGORIES)
        throw Exception(ERR_CATEGORY_STRUCTURE, "");
      std::unique_ptr<Cmp3SubCategory> sub(new Cmp3SubCategory(name, id));
      current->subCategories.Add(sub.get());
      sub.release();
      nextSubId = id + 1;
    }
  }
  // The text ended without ".end".
  if (mainCount == 0) throw Exception(ERR_NO_CATEGORIES, "");
}

void mp3DataBase::LoadCategories(const std::string& file) {
  Stream stream(file, "r");
  ReadCategories(stream);
}

void mp3DataBase::SaveCategories(const std::string& file) {
  try {
    SafeSaveFile temp(file);
    {
      Stream stream(temp.GetName(), "w");  // text mode: CR LF line ends
      WriteCategories(stream);
      stream.Sync();
      stream.Close();
    }
    temp.Commit();
  } catch (Exception& e) {
    // Name the file asked for, not the temporary file beside it.
    if (e.code == ERR_FILE_OPEN || e.code == ERR_FILE_WRITE) e.detail = "File: " + file;
    throw;
  }
}
