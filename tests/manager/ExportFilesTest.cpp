// The file work of the exporters: names, copies and the database copy.
#include "manager/ExportFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/mp3DataBase.h"
#include "platform/PathLinks.h"
#include "tests/manager/TestDatabase.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;
namespace fs = std::filesystem;

// An export into a folder picked just before, as it stands now.
bool Copy(const std::string& source, const std::string& target, std::string* why = nullptr) {
  return CopyExportFile(source, target, LinksOf(fs::path(target).parent_path()), why);
}
void BuildCopy(const std::string& source, const std::string& copyPath, const std::string& folder) {
  BuildDatabaseCopy(source, copyPath, folder, LinksOf(folder));
}

TEST(ExportFilesTest, NumberedNamesArePaddedToTheCountsDigits) {
  struct Case {
    long sequence, count;
    bool numbered;
    const char* name;
  } cases[] = {
      {1, 12, true, "01_a b.mp3"}, {12, 12, true, "12_a b.mp3"}, {9, 9, true, "9_a b.mp3"},
      {1, 100, true, "001_a b.mp3"}, {1, 1, true, "1_a b.mp3"}, {3, 12, false, "a b.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExportTargetName("/music/x/a b.mp3", c.sequence, c.count, c.numbered), c.name) << c.name;
}

TEST(ExportFilesTest, CopiesReplaceWholeAndNeverCopyAFileOntoItself) {
  TempFolder dir;
  const std::string source = dir.File("music/a.mp3");
  WriteFile(source, "song");
  WriteFile(dir.File("out/a.mp3"), "older and longer");
  EXPECT_TRUE(Copy(source, dir.File("out/a.mp3")));
  EXPECT_EQ(ReadFile(dir.File("out/a.mp3")), "song");
  // Exporting into the file's own folder, or through a link to it, leaves it whole.
  EXPECT_TRUE(Copy(source, source));
  std::filesystem::create_directory_symlink(dir.File("music"), dir.File("alias"));
  EXPECT_TRUE(Copy(source, dir.File("alias/a.mp3")));
  EXPECT_EQ(ReadFile(source), "song");
  // A missing source or target folder fails and leaves nothing behind.
  EXPECT_FALSE(Copy(dir.File("music/none.mp3"), dir.File("out/none.mp3")));
  EXPECT_FALSE(Copy(source, dir.File("gone/a.mp3")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/none.mp3")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")), std::filesystem::directory_iterator()), 1);
}

// Only regular files are copied: a song that has become a FIFO would hold the window's thread in
// its open until some writer came. Whatever cannot be copied says why, and leaves nothing at its
// target. (A FIFO opened as before never returns: the test's time limit ends it.)
TEST(ExportFilesTest, WhatCannotBeCopiedSaysWhyAndNothingWaitsForAFifo) {
  namespace fs = std::filesystem;
  TempFolder dir;
  WriteFile(dir.File("music/song.mp3"), "song");
  WriteFile(dir.File("music/locked.mp3"), "locked", 0);
  ASSERT_EQ(::mkfifo(dir.File("music/fifo.mp3").c_str(), 0644), 0);
  fs::create_symlink(dir.File("music/fifo.mp3"), dir.File("music/link.mp3"));
  fs::create_directories(dir.File("music/folder.mp3"));
  fs::create_directories(dir.File("out"));
  struct Case {
    std::string source, target;
    const char* why;
  } cases[] = {
      {dir.File("music/fifo.mp3"), "fifo.mp3", "it is a FIFO, not a regular file"},
      {dir.File("music/link.mp3"), "link.mp3", "it is a FIFO, not a regular file"},
      {dir.File("music/folder.mp3"), "folder.mp3", "it is a folder, not a regular file"},
      {"/dev/null", "null.mp3", "it is a device, not a regular file"},
      {dir.File("music/gone.mp3"), "gone.mp3", "it no longer exists"},
      {dir.File("music/locked.mp3"), "locked.mp3", "it cannot be read: Permission denied"},
      // One byte over what a name may hold, as a numbered name of a long song can be.
      {dir.File("music/song.mp3"), "1_" + std::string(254, 'x'), "it cannot be written to the target folder: File name too long"},
  };
  const OwnFileRightsOnly user;
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(Copy(c.source, dir.File("out/" + c.target), &why)) << c.source;
    EXPECT_EQ(why, c.why) << c.source;
  }
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
  std::string why = "left from before";
  EXPECT_TRUE(Copy(dir.File("music/song.mp3"), dir.File("out/song.mp3"), &why));
  EXPECT_EQ(why, "");
  EXPECT_EQ(ReadFile(dir.File("out/song.mp3")), "song");
}

TEST(ExportFilesTest, TheFilesLeftOutAreNamedTwentyAtMost) {
  std::vector<FileProblem> problems = {{"/m/a.mp3", "it no longer exists"}};
  EXPECT_EQ(FileProblemLines(problems), "'/m/a.mp3': it no longer exists\n");
  for (int i = 0; i < 22; ++i) problems.push_back({"/m/" + std::to_string(i) + ".mp3", "why"});
  const std::string lines = FileProblemLines(problems);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 21) << lines;
  EXPECT_NE(lines.find("'/m/18.mp3': why\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("'/m/19.mp3'"), std::string::npos) << lines;
  EXPECT_EQ(lines.substr(lines.rfind('\n', lines.size() - 2) + 1), "and 3 more.\n") << lines;
}

// An empty folder joined with a name gives the bare name, a file of the working folder: no
// export may land there, whatever is there already.
TEST(ExportFilesTest, ATargetWithoutAFolderIsRefusedAndTheWorkingFolderKeepsItsFiles) {
  TempFolder dir;
  const std::string source = dir.File("music/a.mp3");
  WriteFile(source, "song");
  const std::string database = dir.File("music/db.zubdb");
  {
    mp3DataBase db(database);
    AddTestCategories(db);
    db.searchPaths->Insert(new std::string(dir.File("music")));
    db.Save();
  }
  WriteFile(dir.File("work/a.mp3"), "the user's own file");
  const ScopedCurrentFolder here(dir.File("work"));
  EXPECT_FALSE(Copy(source, "a.mp3"));
  EXPECT_THROW(BuildCopy(database, "db.zubdb", ""), Exception);
  EXPECT_EQ(ReadFile(dir.File("work/a.mp3")), "the user's own file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("work")), std::filesystem::directory_iterator()), 1);
}

// A symbolic link at a target name is an entry of the export folder like any other: the copy
// takes its place, and whatever it pointed to, the exported file's own source included, stays.
TEST(ExportFilesTest, ALinkAtATargetNameIsReplacedAndWhatItPointsToStaysUntouched) {
  namespace fs = std::filesystem;
  TempFolder dir;
  const std::string source = dir.File("music/a.mp3");
  WriteFile(source, "song");
  WriteFile(dir.File("elsewhere/precious.txt"), "the user's own file");
  struct Case {
    const char* name;
    std::string pointsTo;
  } cases[] = {
      {"to a file elsewhere", dir.File("elsewhere/precious.txt")},
      {"to a missing file elsewhere", dir.File("elsewhere/new.mp3")},
      {"to the exported file itself", source},
  };
  for (const Case& c : cases) {
    const std::string target = dir.File("out/a.mp3");
    fs::create_directories(dir.File("out"));
    fs::remove(target);
    fs::create_symlink(c.pointsTo, target);
    EXPECT_TRUE(Copy(source, target)) << c.name;
    EXPECT_FALSE(fs::is_symlink(target)) << c.name;
    EXPECT_EQ(ReadFile(target), "song") << c.name;
    EXPECT_EQ(ReadFile(dir.File("elsewhere/precious.txt")), "the user's own file") << c.name;
    EXPECT_FALSE(fs::exists(dir.File("elsewhere/new.mp3"))) << c.name;
    EXPECT_EQ(ReadFile(source), "song") << c.name;
    // Nothing else is left in the folder, no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator()), 1) << c.name;
  }

  // The database copy too.
  const std::string database = dir.File("db.zubdb");
  {
    mp3DataBase db(database);
    AddTestCategories(db);
    db.searchPaths->Insert(new std::string(dir.File("music")));
    db.Rescan(false);
    db.Save();
  }
  const std::string before = ReadFile(database);
  for (const std::string& pointsTo : {dir.File("elsewhere/precious.txt"), database}) {
    fs::remove(dir.File("out/db.zubdb"));
    fs::create_symlink(pointsTo, dir.File("out/db.zubdb"));
    BuildCopy(database, dir.File("out/db.zubdb"), dir.File("out"));
    EXPECT_FALSE(fs::is_symlink(dir.File("out/db.zubdb"))) << pointsTo;
    mp3DataBase copy(dir.File("out/db.zubdb"));
    copy.Load();
    EXPECT_EQ(*copy.searchPaths->GetAt(0), dir.File("out"));
    EXPECT_EQ(copy.tags->GetCount(), 1);
  }
  EXPECT_EQ(ReadFile(dir.File("elsewhere/precious.txt")), "the user's own file");
  EXPECT_EQ(ReadFile(database), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator()), 2);
}

TEST(ExportFilesTest, DatabaseCopyListsTheExportedFilesWithTheirTags) {
  TempFolder dir;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) WriteFile(dir.File(std::string("music/") + name), name);
  const std::string source = dir.File("db.zubdb");
  {
    mp3DataBase db(source);
    AddTestCategories(db);
    db.searchPaths->Insert(new std::string(dir.File("music")));
    db.Rescan(false);
    FindTag(db, "a.mp3")->rating = 2;
    FindTag(db, "a.mp3")->categories.SetSubMask(0, 0b101);
    db.Save();
  }
  const std::string before = ReadFile(source);
  // The target holds two exported files and one audio file that was there before.
  WriteFile(dir.File("out/old.ogg"), "x");
  ASSERT_TRUE(Copy(dir.File("music/a.mp3"), dir.File("out/a.mp3")));
  ASSERT_TRUE(Copy(dir.File("music/b.mp3"), dir.File("out/b.mp3")));
  BuildCopy(source, dir.File("out/db.zubdb"), dir.File("out"));

  mp3DataBase copy(dir.File("out/db.zubdb"));
  copy.Load();
  ASSERT_EQ(copy.searchPaths->GetCount(), 1);
  EXPECT_EQ(*copy.searchPaths->GetAt(0), dir.File("out"));
  std::vector<std::string> names;
  for (int i = 0; i < copy.tags->GetCount(); ++i) names.push_back(copy.tags->GetAt(i)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "b.mp3", "old.ogg"}));
  EXPECT_EQ(FindTag(copy, "a.mp3")->rating, 2);
  EXPECT_EQ(FindTag(copy, "a.mp3")->categories.GetSubMask(0), 0b101u);
  EXPECT_EQ(copy.mainCategories.GetCount(), 2);
  // Moved elsewhere with its files, the copy still finds them: its paths are relative.
  std::filesystem::rename(dir.File("out"), dir.File("moved"));
  mp3DataBase moved(dir.File("moved/db.zubdb"));
  moved.Load();
  EXPECT_EQ(*moved.searchPaths->GetAt(0), dir.File("moved"));
  EXPECT_EQ(ReadFile(source), before);

  // Never over the database itself.
  EXPECT_THROW(BuildCopy(source, source, dir.File("music")), Exception);
  EXPECT_EQ(ReadFile(source), before);
}

// Files go only into the folder as it was picked: a link put in its place since, or another
// user's link there from the start, takes no copy and no database copy to the folder it points
// to. Each file names the link and where it points; what is there stays as it was.
TEST(ExportFilesTest, NothingGoesThroughALinkOnTheFoldersWayThatIsNewOrAnotherUsers) {
  struct Case {
    const char* name;
    bool foreign;  // another user's link from the start, else the user's own put there after the pick
    const char* says;  // between the link and its target
    const char* then;  // after the target
  };
  const Case cases[] = {
      {"a link put in the folder's place", false, "' is now a symbolic link to '",
       "', which it was not when the file was opened, chosen or saved here."},
      {"another user's link from the start", true, "' is a symbolic link to '", "' that another user made."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreign && geteuid() != 0) continue;  // only root can make another user's link
    TempFolder dir;
    const std::string source = dir.File("music/a.mp3"), out = dir.File("out"), other = dir.File("private");
    WriteFile(source, "song");
    WriteFile(other + "/a.mp3", "the user's own file");
    const std::string database = dir.File("db.zubdb");
    {
      mp3DataBase db(database);
      AddTestCategories(db);
      db.Save();
    }
    PathLinks picked;
    if (c.foreign) {
      fs::create_directory_symlink(other, out);
      ASSERT_EQ(lchown(out.c_str(), 65534, 65534), 0);
      picked = LinksOf(out);
    } else {
      fs::create_directories(out);
      picked = LinksOf(out);
      fs::remove(out);
      fs::create_directory_symlink(other, out);
    }
    std::string why;
    EXPECT_FALSE(CopyExportFile(source, out + "/a.mp3", picked, &why));
    EXPECT_EQ(why, "'" + out + c.says + other + c.then);
    try {
      BuildDatabaseCopy(database, out + "/db.zubdb", out, picked);
      ADD_FAILURE() << "the database copy went through the link";
    } catch (const Exception& error) {
      EXPECT_NE(error.GetText().find("'" + out + c.says + other + "'"), std::string::npos) << error.GetText();
    }
    EXPECT_EQ(fs::read_symlink(out), other);
    EXPECT_EQ(ReadFile(other + "/a.mp3"), "the user's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1) << "nothing else there";
  }
}

}  // namespace
