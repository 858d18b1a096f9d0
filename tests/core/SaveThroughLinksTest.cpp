// A file saved in place (the database, the category file it was read from) goes only through the
// symbolic links that were on its way when it was read or last saved, a category file saved under
// a name the user picked only through those that stood there at the pick, and none of them through
// a link that another user made: whoever may write its folder cannot point a save at another file
// by putting a link there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/Cmp3Category.h"
#include "core/mp3DataBase.h"
#include "platform/PathLinks.h"
#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"
#include "tests/support/TempFolder.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

const char* const kVictim = "a file of someone else's\n";

// Every entry below the folder: a file's bytes, a link's text, or a folder.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = "file: " + ReadFile(entry.path().string());
  }
  return entries;
}

// The files saved: each is read (the two saved in place from path, the category text saved under
// a picked name from another file, path being picked then), gets a new main category "Ours", and
// is saved to path.
struct Kind {
  const char* name;
  const char* fileName;
  std::function<void(const std::string& path)> make;
  std::function<std::unique_ptr<mp3DataBase>(const std::string& path)> load;
  std::function<void(mp3DataBase& db, const std::string& path, const PathLinks& picked)> save;
};

std::unique_ptr<mp3DataBase> ReadCategoryFile(const std::string& path) {
  auto set = std::make_unique<mp3DataBase>(std::string());
  set->LoadCategories(path);
  return set;
}

const Kind kKinds[] = {
    {"Database", "db.zubdb", [](const std::string& path) { mp3DataBase(path).Save(); },
     [](const std::string& path) {
       auto db = std::make_unique<mp3DataBase>(path);
       db->Load();
       return db;
     },
     // As zubManager saves: in place of what is there now, once the user agreed to replace it.
     [](mp3DataBase& db, const std::string& path, const PathLinks&) { ASSERT_TRUE(db.SaveOver(VersionOf(path))); }},
    {"Categories", "c.zubcat", [](const std::string& path) { WriteFile(path, ".Theirs\r\n.end\r\n"); },
     ReadCategoryFile,
     [](mp3DataBase& set, const std::string& path, const PathLinks& picked) { set.SaveCategories(path, picked); }},
    {"CategoriesUnderAPickedName", "c.zubcat", [](const std::string& path) { WriteFile(path, ".Theirs\r\n.end\r\n"); },
     [](const std::string& path) {
       const std::string other = std::filesystem::path(path).parent_path().parent_path() / "scheme.zubcat";
       WriteFile(other, ".Theirs\r\n.end\r\n");
       return ReadCategoryFile(other);
     },
     [](mp3DataBase& set, const std::string& path, const PathLinks& picked) { set.SaveCategories(path, picked); }},
};

// The folders: shared/ holds the file (everybody may write there), real/ the file a link of the
// user's own points to, victim/ the file that is not to be written.
struct Layout {
  TempFolder dir;
  std::string fileName;
  std::string Path() const { return dir.File("shared/" + fileName); }
  std::string Real() const { return dir.File("real/" + fileName); }
  std::string Victim() const { return dir.File("victim/file"); }
  void Link(const std::string& to, const std::string& at) const { fs::create_symlink(to, at); }
  // A link that another user made (the test runs as root).
  void ForeignLink(const std::string& to, const std::string& at) const {
    Link(to, at);
    ASSERT_EQ(lchown(at.c_str(), 65534, 65534), 0);
  }
};

struct LinkCase {
  const char* name;
  std::function<void(const Kind&, const Layout&)> before;     // the file as it is read
  std::function<void(const Kind&, const Layout&)> meanwhile;  // between the read and the save
  const char* savedIn;  // the file that takes the save, below the folder; null: refused
  const char* link;     // refused: the link the message names, below the folder
  const char* target;   // and what it points to (below the folder; ending in '/': the file there)
  bool foreign = false;  // another user's link: only root can make one
};

void PlainFile(const Kind& kind, const Layout& at) { kind.make(at.Path()); }
// The user's own link to real/, written relative to its folder.
void UsersLink(const Kind& kind, const Layout& at) {
  kind.make(at.Real());
  at.Link("../real/" + at.fileName, at.Path());
}
void Nothing(const Kind&, const Layout&) {}

const LinkCase kCases[] = {
    {"PlainFileUnchanged", PlainFile, Nothing, "shared/", nullptr, nullptr},
    {"LinkPutInItsPlace", PlainFile,
     [](const Kind&, const Layout& at) {
       fs::rename(at.Path(), at.Path() + ".old");
       at.Link(at.Victim(), at.Path());
     },
     nullptr, "shared/", "/victim/file"},
    {"LinkPutInThePlaceOfADeletedFile", PlainFile,
     [](const Kind&, const Layout& at) {
       fs::remove(at.Path());
       at.Link(at.dir.File("victim/new"), at.Path());
     },
     nullptr, "shared/", "/victim/new"},
    {"FolderOnTheWayMadeALink",
     [](const Kind& kind, const Layout& at) {
       kind.make(at.Path());
       WriteFile(at.dir.File("victim/" + at.fileName), kVictim);
     },
     [](const Kind&, const Layout& at) {
       fs::rename(at.dir.File("shared"), at.dir.File("shared.old"));
       at.Link(at.dir.File("victim"), at.dir.File("shared"));
     },
     nullptr, "shared", "/victim"},
    {"UsersLinkKept", UsersLink, Nothing, "real/", nullptr, nullptr},
    {"UsersLinkPointedElsewhere", UsersLink,
     [](const Kind&, const Layout& at) {
       fs::remove(at.Path());
       at.Link(at.Victim(), at.Path());
     },
     nullptr, "shared/", "/victim/file"},
    // Every link of a chain counts, not only the one at the file's name.
    {"SecondLinkOfTheUsersChainPointedElsewhere",
     [](const Kind& kind, const Layout& at) {
       kind.make(at.Real());
       at.Link(at.fileName, at.dir.File("real/hop"));
       at.Link("../real/hop", at.Path());
     },
     [](const Kind&, const Layout& at) {
       fs::remove(at.dir.File("real/hop"));
       at.Link(at.Victim(), at.dir.File("real/hop"));
     },
     nullptr, "real/hop", "/victim/file"},
    {"UsersLinkKeptItsFileDeleted", UsersLink, [](const Kind&, const Layout& at) { fs::remove(at.Real()); },
     "real/", nullptr, nullptr},
    // The link is gone: the file in its place is replaced, the one it pointed to stays.
    {"UsersLinkReplacedByAFile", UsersLink,
     [](const Kind& kind, const Layout& at) {
       fs::remove(at.Path());
       kind.make(at.Path());
     },
     "shared/", nullptr, nullptr},
    {"Deleted", PlainFile, [](const Kind&, const Layout& at) { fs::remove(at.Path()); }, "shared/", nullptr,
     nullptr},
    // Another user's link was there from the start, at the name or on the folders' way to it.
    {"AnotherUsersLink",
     [](const Kind& kind, const Layout& at) {
       kind.make(at.Real());
       at.ForeignLink(at.Real(), at.Path());
     },
     Nothing, nullptr, "shared/", "/real/", true},
    {"AnotherUsersFolderLinkBehindTheUsersOwn",
     [](const Kind& kind, const Layout& at) {
       kind.make(at.Real());
       at.ForeignLink(at.dir.File("real"), at.dir.File("shared/hop"));
       at.Link("hop/" + at.fileName, at.Path());
     },
     Nothing, nullptr, "shared/hop", "/real", true},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class SaveThroughLinksTest : public ::testing::TestWithParam<std::tuple<Kind, LinkCase>> {};

TEST_P(SaveThroughLinksTest, GoesOnlyThroughTheLinksOfItsLastReadOrSave) {
  const Kind& kind = std::get<0>(GetParam());
  const LinkCase& c = std::get<1>(GetParam());
  if (c.foreign && geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  Layout at;
  at.fileName = kind.fileName;
  for (const char* folder : {"shared", "real", "victim"}) fs::create_directories(at.dir.File(folder));
  ASSERT_TRUE(WriteFile(at.Victim(), kVictim));
  c.before(kind, at);
  std::unique_ptr<mp3DataBase> ours = kind.load(at.Path());
  const PathLinks picked = LinksOf(at.Path());
  ours->mainCategories.Add(std::make_unique<Cmp3MainCategory>("Ours", 7));
  c.meanwhile(kind, at);
  const std::map<std::string, std::string> before = Snapshot(at.dir.Path());

  std::string refusal;
  try {
    kind.save(*ours, at.Path(), picked);
  } catch (const Exception& error) {
    refusal = error.GetText();
  }
  std::map<std::string, std::string> after = Snapshot(at.dir.Path());
  if (!c.savedIn) {
    const std::string link = at.dir.File(c.link == std::string("shared/") ? "shared/" + at.fileName : c.link);
    const std::string target =
        at.dir.Path() + c.target + (c.target[std::strlen(c.target) - 1] == '/' ? at.fileName : "");
    EXPECT_NE(refusal.find("symbolic link"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("'" + link + "'"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("'" + target + "'"), std::string::npos) << refusal;
    EXPECT_EQ(after, before) << "nothing written, nothing left behind";
    return;
  }
  ASSERT_EQ(refusal, "");
  const std::string saved = std::string(c.savedIn) + at.fileName;
  ASSERT_TRUE(after.count(saved)) << saved;
  EXPECT_NE(after[saved].find("Ours"), std::string::npos) << saved << ": " << after[saved];
  after.erase(saved);
  std::map<std::string, std::string> rest = before;
  rest.erase(saved);
  EXPECT_EQ(after, rest) << "only " << saved << " changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveThroughLinksTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, LinkCase>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Looked at again just before the rename: a link put on the way while the new file is written is
// not written through either, and the new file goes.
TEST(SaveThroughLinks, TheWayIsLookedAtAgainJustBeforeTheRename) {
  struct Case {
    const char* what;
    bool usersLink;  // the file is reached through a link of the user's own
    std::function<void(const std::string& path, const std::string& victim)> meanwhile;
    bool linksChanged;  // else the path leads elsewhere now, and the save is to be asked anew
  };
  const Case cases[] = {
      {"a link put in the place of the file", false,
       [](const std::string& path, const std::string& victim) {
         fs::rename(path, path + ".old");
         fs::create_symlink(victim, path);
       },
       true},
      {"the user's link pointed elsewhere", true,
       [](const std::string& path, const std::string& victim) {
         fs::remove(path);
         fs::create_symlink(victim, path);
       },
       true},
      {"the user's link replaced by a file", true,
       [](const std::string& path, const std::string&) {
         fs::remove(path);
         WriteFile(path, "theirs");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.File("db.zubdb"), victim = dir.File("victim"), real = dir.File("real.zubdb");
    WriteFile(victim, kVictim);
    if (c.usersLink) {
      WriteFile(real, "old");
      fs::create_symlink("real.zubdb", path);
    } else {
      WriteFile(path, "old");
    }
    std::map<std::string, std::string> meanwhile;
    {
      SafeSave save(path, LinksOf(path));
      ASSERT_TRUE(save.IsOpen()) << save.Failure();
      ASSERT_TRUE(WriteAll(save.Fd(), "ours", 4));
      c.meanwhile(path, victim);
      meanwhile = Snapshot(dir.Path());
      EXPECT_FALSE(save.Commit());
      EXPECT_EQ(save.LinksChanged(), c.linksChanged);
      EXPECT_EQ(save.TargetChanged(), !c.linksChanged);
      if (c.linksChanged) {
        EXPECT_NE(save.Failure().find("'" + path + "'"), std::string::npos) << save.Failure();
        EXPECT_NE(save.Failure().find("'" + victim + "'"), std::string::npos) << save.Failure();
      }
    }
    std::erase_if(meanwhile, [](const auto& entry) { return entry.first.find(".zubsave-") != std::string::npos; });
    EXPECT_EQ(Snapshot(dir.Path()), meanwhile) << "nothing written, nothing left behind";
  }
}

// A file written into a folder the user picked (an export) replaces the entry at its name, never
// what a link there points to, and goes only along the folder's links as picked: a link put in the
// folder's place while the file is written takes nothing to where it points.
TEST(SaveThroughLinks, AFileWrittenIntoAPickedFolderGoesOnlyAlongTheFoldersLinksAsPicked) {
  TempFolder dir;
  const std::string folder = dir.File("out"), path = folder + "/a.mp3", elsewhere = dir.File("elsewhere");
  fs::create_directories(folder);
  WriteFile(elsewhere + "/a.mp3", kVictim);
  fs::create_symlink(elsewhere + "/a.mp3", path);
  {
    SafeSave save(path, LinksOf(folder), SafeSave::AtLink::ReplaceEntry);
    ASSERT_TRUE(save.IsOpen()) << save.Failure();
    ASSERT_TRUE(WriteAll(save.Fd(), "ours", 4));
    ASSERT_TRUE(save.Commit()) << save.Failure();
  }
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadFile(path), "ours");
  EXPECT_EQ(ReadFile(elsewhere + "/a.mp3"), kVictim);

  std::map<std::string, std::string> meanwhile;
  {
    SafeSave save(path, LinksOf(folder), SafeSave::AtLink::ReplaceEntry);
    ASSERT_TRUE(save.IsOpen()) << save.Failure();
    ASSERT_TRUE(WriteAll(save.Fd(), "again", 5));
    fs::rename(folder, folder + ".old");
    fs::create_directory_symlink(elsewhere, folder);
    meanwhile = Snapshot(dir.Path());
    EXPECT_FALSE(save.Commit());
    EXPECT_TRUE(save.LinksChanged());
    EXPECT_NE(save.Failure().find("'" + folder + "' is now a symbolic link to '" + elsewhere + "'"), std::string::npos)
        << save.Failure();
  }
  std::erase_if(meanwhile, [](const auto& entry) { return entry.first.find(".zubsave-") != std::string::npos; });
  EXPECT_EQ(Snapshot(dir.Path()), meanwhile) << "nothing written, nothing left behind";
}

// A category file written under another name than the one read (a name picked in the save dialog)
// is the user's own choice: a link of the user's that stood there at the pick is followed.
TEST(SaveThroughLinks, ACategoryFileSavedUnderAnotherNameFollowsItsLink) {
  TempFolder dir;
  WriteFile(dir.File("c.zubcat"), ".Theirs\r\n.end\r\n");
  WriteFile(dir.File("real.zubcat"), ".Old\r\n.end\r\n");
  fs::create_symlink("real.zubcat", dir.File("picked.zubcat"));
  mp3DataBase set{std::string()};
  set.LoadCategories(dir.File("c.zubcat"));
  set.SaveCategories(dir.File("picked.zubcat"), LinksOf(dir.File("picked.zubcat")));
  EXPECT_EQ(ReadFile(dir.File("real.zubcat")), ".+0 Theirs\r\n.end\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.File("picked.zubcat")));
}

}  // namespace
}  // namespace zubtest
