/*
 * Checks the conversion between absolute folder paths and the text stored in a database file,
 * relative to the folder of the database file itself. MakeRelativePath produces the stored form,
 * and MakeAbsolutePath resolves it back. ConvertStoredSeparator turns a loaded file's separator
 * into slashes, and JoinPath joins a folder and a name. The round-trip tests over fixed and random
 * paths require that every stored form resolves to exactly the original path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/PathFunctions.h"

namespace {
// Wraps the call so a false return shows what it left in out; "<untouched>" means out was not
// written.
std::string Relative(const std::string& base, const std::string& path) {
  std::string out = "<untouched>";
  if (!MakeRelativePath(base, path, out)) return "<false:" + out + ">";
  return out;
}
std::string Absolute(const std::string& base, const std::string& text) {
  std::string out = "<untouched>";
  if (!MakeAbsolutePath(base, text, out)) return "<false:" + out + ">";
  return out;
}
}  // namespace

TEST(PathFunctions, StoredForms) {
  struct Case { const char* base; const char* path; const char* stored; };
  // The start point is the folder of the base file. That folder itself is stored as ".", and a
  // climb that lands on an ancestor ends in "../" with nothing after it, as /a from /a/b gives
  // "../". Names are compared whole, so /music/dbase is not inside /music/db. A first name that
  // looks like a drive or network path gets "./" in front.
  const Case cases[] = {
      {"/db/x.zubdb", "/db", "."},
      {"/db/x.zubdb", "/db/Music", "Music"},
      {"/db/x.zubdb", "/DB/Music", "../DB/Music"},  // case-sensitive
      {"/db/x.zubdb", "/Music", "../Music"},
      {"/db/x.zubdb", "/dbx/a", "../dbx/a"},
      {"/a/b/x.zubdb", "/a", "../"},
      {"/x/y/db.zubdb", "/a", "../../a"},
      {"/x/y/db.zubdb", "/x/y/.hidden", ".hidden"},
      {"/x/y/db.zubdb", "/x/y/..b", "..b"},
      {"/music/db/x.zubdb", "/musicx", "../../musicx"},  // common text ends inside a name
      {"/music/db/x.zubdb", "/music/dbase/a", "../dbase/a"},
      {"/music/db/x.zubdb", "/music", "../"},
      {"/x.zubdb", "/", "."},
      {"/x.zubdb", "/music", "music"},
      {"/db/x.zubdb", "/", "../"},
      {"/db/x.zubdb", "/db/", "."},
      {"/db/x.zubdb", "/db/c:d", "./c:d"},      // would read as a drive path
      {"/db/x.zubdb", "/db/\\\\srv", "./\\\\srv"},  // would read as a network path
      {"/db/x.zubdb", "/db/sub/c:d", "sub/c:d"},
      {"/db/x.zubdb", "relative/path", "<false:<untouched>>"},
      {"/db/x.zubdb", "", "<false:<untouched>>"},
      {"", "/music", "<false:<untouched>>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Relative(c.base, c.path), c.stored) << c.base << " " << c.path;
}

TEST(PathFunctions, ResolvedForms) {
  struct Case { const char* base; const char* text; const char* path; };
  // Resolution reverses the stored forms. ".." alone is a name and not a climb, climbing above the
  // root fails, and text that is already a whole POSIX or Windows path comes back unchanged.
  const Case cases[] = {
      {"/db/x.zubdb", ".", "/db"},
      {"/db/x.zubdb", "Music", "/db/Music"},
      {"/db/x.zubdb", "../Music", "/Music"},
      {"/a/b/x.zubdb", "../", "/a"},
      {"/x/y/db.zubdb", "../../a", "/a"},
      {"/x/y/db.zubdb", ".hidden", "/x/y/.hidden"},
      {"/x/y/db.zubdb", "..", "/x/y/.."},  // only complete groups climb
      {"/x/y/db.zubdb", "a", "/x/y/a"},
      {"/x.zubdb", ".", "/"},
      {"/x.zubdb", "music", "/music"},
      {"/db/x.zubdb", "../../a", "<false:<untouched>>"},
      {"/db/x.zubdb", "", "<false:<untouched>>"},
      {"/db/x.zubdb", "/elsewhere/music", "/elsewhere/music"},
      {"/db/x.zubdb", "D:\\Music", "D:\\Music"},
      {"/db/x.zubdb", "\\\\server\\share", "\\\\server\\share"},
      {"/db/x.zubdb", "./c:d", "/db/c:d"},
  };
  for (const auto& c : cases) EXPECT_EQ(Absolute(c.base, c.text), c.path) << c.base << " " << c.text;
}

TEST(PathFunctions, EveryStoredPathReadsBackToItsFolder) {
  const char* bases[] = {"/x.zubdb", "/db/x.zubdb", "/music/db/x.zubdb", "/a/b/c/d.zubdb",
                         "/home/u/Music Library/zubManager.zubdb"};
  const char* paths[] = {"/", "/db", "/dbx", "/d", "/music", "/musicx", "/music/db",
                         "/music/db/x", "/music/dbx/y", "/mus", "/a", "/a/b", "/a/bc/d",
                         "/a/b/c", "/a/b/c/d.zubdb", "/home/u/Music", "/home/u/Music Library/A",
                         "/x/.hidden/..z", "/db/c:d", "/db/\\\\n", "/\xc3\xa9t\xc3\xa9/x"};
  // Every pair of base and path must survive the round trip exactly, including names with spaces
  // and names that look like drive or network paths.
  for (const char* base : bases)
    for (const char* path : paths) {
      std::string stored, back;
      ASSERT_TRUE(MakeRelativePath(base, path, stored)) << base << " " << path;
      ASSERT_TRUE(MakeAbsolutePath(base, stored, back)) << base << " " << stored;
      EXPECT_EQ(back, path) << base << " stored " << stored;
    }
}

TEST(PathFunctions, RandomPathsReadBackToTheirFolder) {
  std::mt19937 random(7);
  const char* names[] = {"a", "ab", "a.b", ".a", "..a", "b", "a b", "c:", "ba"};
  // Builds 0 to maxDepth names from a set chosen to confuse prefix matching ("a", "ab", "ba") and
  // dot handling; depth 0 gives the root.
  auto randomPath = [&](int maxDepth) {
    std::string path;
    for (int depth = random() % (maxDepth + 1); depth > 0; --depth) path += std::string("/") + names[random() % 9];
    return path.empty() ? std::string("/") : path;
  };
  for (int i = 0; i < 5000; ++i) {
    // The base folder is random too, so base and path can share any prefix.
    const std::string base = JoinPath(randomPath(4), "x.zubdb");
    const std::string path = randomPath(5);
    std::string stored, back;
    ASSERT_TRUE(MakeRelativePath(base, path, stored));
    ASSERT_TRUE(MakeAbsolutePath(base, stored, back));
    ASSERT_EQ(back, path) << base << " stored " << stored;
  }
}

TEST(PathFunctions, RelativeDatabasePathCountsFromTheCurrentFolder) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::string music = JoinPath(cwd, "music");
  std::string stored, back;
  // A database path with no folder counts from the current working directory, so the stored
  // "music" resolves to cwd/music.
  ASSERT_TRUE(MakeRelativePath("x.zubdb", music, stored));
  EXPECT_EQ(stored, "music");
  ASSERT_TRUE(MakeAbsolutePath("x.zubdb", stored, back));
  EXPECT_EQ(back, music);
  // The folder of db/x.zubdb is cwd/db, and one climb back to cwd followed by "music" gives
  // cwd/music.
  ASSERT_TRUE(MakeAbsolutePath("db/x.zubdb", "../music", back));
  EXPECT_EQ(back, music);
}

TEST(PathFunctions, LoadedSeparatorBecomesSlash) {
  struct Case { const char* stored; unsigned char separator; const char* converted; };
  // Separator 92 turns backslashes in relative text into slashes, whole Windows paths keep theirs,
  // and separator 47 changes nothing.
  const Case cases[] = {
      {"..\\Music\\Rock", 92, "../Music/Rock"},
      {"Music\\a/b", 92, "Music/a/b"},
      {".", 92, "."},
      {"D:\\Music", 92, "D:\\Music"},               // whole Windows paths stay as text
      {"\\\\server\\music", 92, "\\\\server\\music"},
      {"../a\\b", 47, "../a\\b"},                     // our own files: a backslash is a name byte
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertStoredSeparator(c.stored, c.separator), c.converted) << c.stored;
  std::string resolved;
  // A converted relative Windows path resolves like a native one: /srv/db, then one climb, then
  // Music gives /srv/Music.
  ASSERT_TRUE(MakeAbsolutePath("/srv/db/x.zubdb", ConvertStoredSeparator("..\\Music", 92), resolved));
  EXPECT_EQ(resolved, "/srv/Music");
}

TEST(PathFunctions, JoinPutsOneSlashBetween) {
  struct Case { const char* folder; const char* name; const char* joined; };
  // JoinPath avoids a double slash whether the folder ends in one or the name starts with one. An
  // empty folder gives the name alone, and an empty name leaves a trailing slash.
  const Case cases[] = {{"/music", "a.mp3", "/music/a.mp3"}, {"/music/", "a.mp3", "/music/a.mp3"},
                        {"/", "a.mp3", "/a.mp3"}, {"/music", "/a.mp3", "/music/a.mp3"},
                        {"", "a.mp3", "a.mp3"}, {"/music", "", "/music/"}};
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}
