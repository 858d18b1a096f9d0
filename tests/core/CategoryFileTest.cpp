#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Stream.h"
#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

struct Main {
  int id;
  std::string name;
  std::vector<std::pair<int, std::string>> subs;
  bool operator==(const Main&) const = default;
};

std::vector<Main> Tree(const mp3DataBase& db) {
  std::vector<Main> tree;
  for (int m = 0; m < db.mainCategories.GetCount(); ++m) {
    const Cmp3MainCategory* main = db.mainCategories.GetAt(m);
    Main entry{main->id, main->name, {}};
    for (int s = 0; s < main->subCategories.GetCount(); ++s)
      entry.subs.emplace_back(main->subCategories.GetAt(s)->id, main->subCategories.GetAt(s)->name);
    tree.push_back(entry);
  }
  return tree;
}

// Reads text as a .zubcat file; the error code, or -1 on success.
int ReadText(mp3DataBase& db, const std::string& text) {
  TempFolder folder;
  WriteFile(folder.File("c.zubcat"), text);
  try {
    db.LoadCategories(folder.File("c.zubcat"));
  } catch (const Exception& e) {
    return e.code;
  }
  return -1;
}

std::string Repeat(const std::string& line, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line;
  return text;
}

}  // namespace

TEST(CategoryText, ParseIdPrefix) {
  struct Case {
    const char* text;
    int id;           // expected id, starting from 42
    const char* name;
  } cases[] = {
      {"Rock", 42, "Rock"},
      {"+10 Rock", 10, "Rock"},
      {"+3  Two blanks", 3, " Two blanks"},
      {"+7 Hard Rock", 7, "Hard Rock"},
      {"+-1 x", -1, "x"},
      {"+5", 5, ""},           // no blank: the name starts after the number
      {"+12Rock", 12, "Rock"},
      {"+", 0, ""},
      {"+99999999999999 x", 2147483647, "x"},
  };
  for (const Case& c : cases) {
    int id = 42;
    EXPECT_STREQ(ParseIdPrefix(c.text, id), c.name) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

TEST(CategoryText, IdsCountUpFromThePreviousOne) {
  struct Case {
    const char* text;
    std::vector<Main> tree;
  } cases[] = {
      {".Genre\nRock\nPop\n.Mood\nCalm\n.end\n",
       {{0, "Genre", {{0, "Rock"}, {1, "Pop"}}}, {1, "Mood", {{0, "Calm"}}}}},
      {".+10 Genre\n+5 Rock\nPop\n.Mood\n.end\n", {{10, "Genre", {{5, "Rock"}, {6, "Pop"}}}, {11, "Mood", {}}}},
      // Blanks around a line are ignored, inside a name kept; blank lines skipped; LF or CR LF.
      {"  .Hard  Rock  \r\n\r\n   \r\n  Sub One \r\n.end\r\n", {{0, "Hard  Rock", {{0, "Sub One"}}}}},
      // A byte order mark at the start and no ".end".
      {"\xEF\xBB\xBF.Genre\nRock", {{0, "Genre", {{0, "Rock"}}}}},
      // A hand-written ".end" ends the text; later lines are not read.
      {".A\n.end\n.B\n", {{0, "A", {}}}},
      {".end\n", {}},
  };
  for (const Case& c : cases) {
    mp3DataBase db("/db/x.zubdb");
    EXPECT_EQ(ReadText(db, c.text), -1) << c.text;
    EXPECT_EQ(Tree(db), c.tree) << c.text;
  }
}

TEST(CategoryText, FaultyTextsAreRefused) {
  std::string longName(4094, 'n');  // with the leading "." the line is 4095 long
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"", ERR_NO_CATEGORIES},
      {"\n  \n\n", ERR_NO_CATEGORIES},
      {"Rock\n.Genre\n.end\n", ERR_CATEGORY_STRUCTURE},
      {".+256 Genre\n", ERR_CATEGORY_STRUCTURE},
      {".+-1 Genre\n", ERR_CATEGORY_STRUCTURE},
      {".+255 A\n.B\n", ERR_CATEGORY_STRUCTURE},  // counts up to 256
      {".A\n+32 x\n", ERR_CATEGORY_STRUCTURE},
      {".A\n+-3 x\n", ERR_CATEGORY_STRUCTURE},
      {".A\n+31 x\ny\n", ERR_CATEGORY_STRUCTURE},
      {Repeat(".m\n", 257), ERR_CATEGORY_STRUCTURE},
      {".A\n" + Repeat("+0 s\n", 33), ERR_CATEGORY_STRUCTURE},
      {"." + longName + "x\n.end\n", ERR_CATEGORY_STRUCTURE},  // 4096 characters
  };
  for (const Case& c : cases) {
    mp3DataBase db("/db/x.zubdb");
    EXPECT_EQ(ReadText(db, c.text), c.code) << c.text.substr(0, 40);
  }

  mp3DataBase db("/db/x.zubdb");
  EXPECT_EQ(ReadText(db, Repeat(".m\n", 256) + ".end\n"), -1);
  EXPECT_EQ(db.mainCategories.GetCount(), 256);
  EXPECT_EQ(ReadText(db, ".A\n" + Repeat("+0 s\n", 32)), -1);
  EXPECT_EQ(db.mainCategories.GetAt(0)->subCategories.GetCount(), 32);
  EXPECT_EQ(ReadText(db, "." + longName + "\n"), -1);
  EXPECT_EQ(db.mainCategories.GetAt(0)->name, longName);
}

TEST(CategoryText, WriteThenReadGivesTheSameTree) {
  TempFolder folder;
  mp3DataBase db("/db/x.zubdb");
  auto* genre = new Cmp3MainCategory("Genre", 7);
  genre->subCategories.Add(new Cmp3SubCategory("Rock", 31));
  genre->subCategories.Add(new Cmp3SubCategory("Pop", 2));
  db.mainCategories.Add(genre);
  db.mainCategories.Add(new Cmp3MainCategory("end", 0));  // a name, not the end line
  db.mainCategories.Add(new Cmp3MainCategory("Mood", 255));
  const std::string file = folder.File("c.zubcat");
  db.SaveCategories(file);
  EXPECT_EQ(ReadFile(file), ".+7 Genre\r\n+31 Rock\r\n+2 Pop\r\n.+0 end\r\n.+255 Mood\r\n.end\r\n");

  mp3DataBase back("/db/y.zubdb");
  back.LoadCategories(file);
  EXPECT_EQ(Tree(back), Tree(db));
}

TEST(CategoryText, UnwritableNamesAreRefusedAndTheOldFileStays) {
  TempFolder folder;
  const std::string file = folder.File("c.zubcat");
  WriteFile(file, "old");
  for (const std::string& name : {std::string(4093, 'n'), std::string("two\nlines")}) {
    mp3DataBase db("/db/x.zubdb");
    db.mainCategories.Add(new Cmp3MainCategory("Genre", 0));
    db.mainCategories.GetAt(0)->subCategories.Add(new Cmp3SubCategory(name.c_str(), 1));
    try {
      db.SaveCategories(file);
      ADD_FAILURE() << "saved " << name.size();
    } catch (const Exception& e) {
      EXPECT_EQ(e.code, ERR_FILE_WRITE);
    }
    EXPECT_EQ(ReadFile(file), "old");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(CategoryText, MissingFileIsAnOpenError) {
  mp3DataBase db("/db/x.zubdb");
  try {
    db.LoadCategories("/nonexistent/c.zubcat");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.code, ERR_FILE_OPEN);
    EXPECT_EQ(e.detail, "File: /nonexistent/c.zubcat");
  }
}
