/*
 * Checks how mp3DataBase reads and writes its category text file. Lines starting with "." are main
 * categories and the lines under them are sub categories. Each line may begin with a "+N" id;
 * without one, the id is one more than the previous one. Loading refuses texts that break the
 * limits with ERR_CATEGORY_STRUCTURE: main ids 0 to 255, sub ids 0 to 31, and at most 4095
 * characters in any line as it would be written back. Saving refuses the same trees before it
 * touches any file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// A flattened copy of one main category, so that whole trees can be compared with == and printed
// when a check fails.
struct Main {
  int id;
  std::string name;
  std::vector<std::pair<int, std::string>> subs;
  bool operator==(const Main&) const = default;
};

// Copies ids and names in list order, main categories first and the sub categories of each under
// it.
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

// The id keeps its value when the text has no "+". Only the one blank after the number is skipped,
// so "+3  Two blanks" keeps a leading blank. A lone "+" gives 0, and a number too big for an int
// stops at 2147483647.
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

// Sub ids start again at 0 under each main category. For example, ".+10 Genre" with "+5 Rock" and
// then "Pop" gives Pop the id 6, and the following ".Mood" gets 11.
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
      // Lone CR line ends, as old Mac editors write them.
      {".Genre\r+0 Rock\r\r.end\r", {{0, "Genre", {{0, "Rock"}}}}},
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
  // The longest line allowed is 4095 characters. A 4092-character main name would be written as
  // ".+0 " plus the name, 4096 characters. A 4093-character sub name would be written as "+0 "
  // plus the name, also 4096.
  std::string longName(4091, 'n');  // written as ".+0 " + name: 4095 characters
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
      {"." + longName + "x\n.end\n", ERR_CATEGORY_STRUCTURE},  // loads, but too long to write back
      {".A\n" + longName + "nn\n", ERR_CATEGORY_STRUCTURE},  // written as "+0 " + 4093: too long
      {std::string(4096, 'x') + "\n", ERR_CATEGORY_STRUCTURE},  // longer than any line
  };
  for (const Case& c : cases) {
    mp3DataBase db("/db/x.zubdb");
    EXPECT_EQ(ReadText(db, c.text), c.code) << c.text.substr(0, 40);
  }

  // The counts just under the refused ones load: 256 mains with ids 0 to 255, 32 subs, and a name
  // whose written line is exactly 4095 characters.
  mp3DataBase db("/db/x.zubdb");
  EXPECT_EQ(ReadText(db, Repeat(".m\n", 256) + ".end\n"), -1);
  EXPECT_EQ(db.mainCategories.GetCount(), 256);
  EXPECT_EQ(ReadText(db, ".A\n" + Repeat("+0 s\n", 32)), -1);
  EXPECT_EQ(db.mainCategories.GetAt(0)->subCategories.GetCount(), 32);
  EXPECT_EQ(ReadText(db, "." + longName + "\n"), -1);
  EXPECT_EQ(db.mainCategories.GetAt(0)->name, longName);
}

// Every line is written with its id prefix and a CR LF ending. The main category named "end" is
// therefore written as ".+0 end", which the reader does not take for the closing ".end".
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

// Each spoiled tree must be refused both by SaveCategories and by the database's own Save. The
// detail must name the fault, and both files must still hold "old".
TEST(CategoryText, TreesTheReaderWouldRefuseAreNotWritten) {
  TempFolder folder;
  const std::string file = folder.File("c.zubcat");
  const std::string database = folder.File("d.zubdb");
  struct Case {
    const char* what;
    std::function<void(mp3DataBase&)> spoil;
    std::string says;
  } cases[] = {
      {"main id 256", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->id = 256; }, "has the id 256"},
      {"main id -1", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->id = -1; }, "ids run from 0 to 255"},
      {"sub id 32", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->subCategories.GetAt(0)->id = 32; },
       "sub category ids run from 0 to 31"},
      {"257 mains",
       [](mp3DataBase& db) {
         // The ids i % 256 run from 1 to 255 and then 0, all in range, so the count of 257 is the
         // fault the message must name.
         for (int i = 1; i <= 256; ++i) db.mainCategories.Add(new Cmp3MainCategory("m", i % 256));
       },
       "257 main categories; at most 256"},
      {"33 subs",
       [](mp3DataBase& db) {
         // The ids i % 32 stay within 0 to 31, so only the count of 33 sub categories is at fault.
         for (int i = 1; i <= 32; ++i)
           db.mainCategories.GetAt(0)->subCategories.Add(new Cmp3SubCategory("s", i % 32));
       },
       "33 sub categories; at most 32"},
      {"trailing blank", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->name = "Genre "; }, "ends with a blank"},
      {"line break", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->subCategories.GetAt(0)->name = "two\nlines"; },
       "line break"},
      {"lone CR", [](mp3DataBase& db) { db.mainCategories.GetAt(0)->name = "a\rb"; }, "line break"},
      {"4096-character line",
       [](mp3DataBase& db) { db.mainCategories.GetAt(0)->subCategories.GetAt(0)->name = std::string(4093, 'n'); },
       "too long"},
      // A long name is cut for the message between characters, so the message stays UTF-8.
      {"long name cut",
       [](mp3DataBase& db) { db.mainCategories.GetAt(0)->name = std::string(39, 'a') + "\xC3\xA9 Musik "; },
       "\"" + std::string(39, 'a') + "...\" ends with a blank"},
  };
  for (const Case& c : cases) {
    WriteFile(file, "old");
    WriteFile(database, "old");
    mp3DataBase db(database);
    db.mainCategories.Add(new Cmp3MainCategory("Genre", 0));
    db.mainCategories.GetAt(0)->subCategories.Add(new Cmp3SubCategory("Rock", 1));
    c.spoil(db);
    for (const auto& save : {std::function<void()>([&] { db.SaveCategories(file); }),
                             std::function<void()>([&] { db.Save(); })}) {
      try {
        save();
        ADD_FAILURE() << c.what << " saved";
      } catch (const Exception& e) {
        EXPECT_EQ(e.code, ERR_CATEGORY_STRUCTURE) << c.what;
        EXPECT_NE(e.detail.find(c.says), std::string::npos) << c.what << ": " << e.detail;
      }
    }
    EXPECT_EQ(ReadFile(file), "old") << c.what;
    EXPECT_EQ(ReadFile(database), "old") << c.what;
  }
  // The folder should hold only the two files written at the start.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2);  // no temporary file left behind

  // The limits themselves are written and read back.
  mp3DataBase full(database);
  // Main ids run from 255 down to 0, and the first main holds 32 subs with ids 31 down to 0. Each
  // limit is reached but none is passed.
  for (int m = 0; m < 256; ++m) {
    auto* main = new Cmp3MainCategory("m", 255 - m);
    full.mainCategories.Add(main);
    if (m == 0)
      for (int s = 0; s < 32; ++s) main->subCategories.Add(new Cmp3SubCategory("s", 31 - s));
  }
  // This main has id 254, so the line is ".+254 " (six characters) plus 4089, which makes 4095:
  // the longest line allowed.
  full.mainCategories.GetAt(1)->name = std::string(4095 - 6, 'n');  // ".+254 " and the name
  full.SaveCategories(file);
  mp3DataBase back(database);
  back.LoadCategories(file);
  EXPECT_EQ(Tree(back), Tree(full));
}

// The error detail names the path after "File: ".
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
