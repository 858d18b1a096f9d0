// Opening, saving, closing, the new-database guide and Re-Sync.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>

#include "manager/ManagePaths.h"
#include "manager/Unassigned.h"
#include "gui/TextConvert.h"
#include "tests/manager/ManagerGuiFixture.h"
#include "tests/support/FileRights.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

// The rating of a name in the database file as it is on disk now.
int RatingOnDisk(const std::string& path, const std::string& name) {
  mp3DataBase db(path);
  db.Load();
  Cmp3Tag* tag = FindTag(db, name);
  return tag ? tag->rating : -1;
}

class DatabaseGuiTest : public ManagerGuiTest {
protected:
  std::string MakeStandardDatabase() {
    return MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}, {"b.mp3", 0, {}, 0}, {"c.ogg", 2, {{1, 2}}, 0}});
  }
  // Changes the rating of b.mp3 in the file view: the database is then modified.
  void ModifyB() {
    Select("b.mp3");
    ChooseRating(4);
    ASSERT_TRUE(frame->modified);
  }
  // Adds the music folder in the search directories dialog and confirms.
  static int AddMusic(ManagePaths* dialog) {
    ClickButton(dialog, ID_PATH_ADD);
    ClickButton(dialog, wxID_OK);
    return dialog->GetReturnCode();
  }
  // The link at path taken away by the user, a save writes the database there anew (name has
  // its rating), and the file the link pointed to stays as it was.
  void ExpectSavedOnceTheLinkIsGone(const std::string& path, const std::string& victim, const std::string& name,
                                    int rating) {
    const std::string untouched = ReadFile(victim);
    fs::remove(path);
    SendMenu(frame, ID_MENU_SAVE);
    EXPECT_FALSE(frame->modified);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(RatingOnDisk(path, name), rating);
    EXPECT_EQ(ReadFile(victim), untouched);
  }
  std::string MakeCategoryFile() {
    mp3DataBase scheme(dir.File("scheme.zubdb"));
    AddTestCategories(scheme);
    const std::string path = dir.File("detailed.zubcat");
    scheme.SaveCategories(path);
    return path;
  }
};

TEST_F(DatabaseGuiTest, OpeningShowsTheDatabaseTaggedFirst) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ASSERT_NE(frame->database, nullptr);
  EXPECT_TRUE(frame->writable);
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a.mp3", "c.ogg", "b.mp3"}));
  EXPECT_EQ(Status(), "  3 files (0.00 MB) in file view of 3 total   [2 tagged (66%) / 1 untagged]");
  EXPECT_EQ(Notebook()->GetPageCount(), 2u);
  EXPECT_EQ(Notebook()->GetPageText(1), "Mood");
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_CLOSE));
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));
  EXPECT_EQ(List()->GetItemCount(), 3);
  EXPECT_EQ(frame->GetRowImage(RowOf("a.mp3")), 0);
  EXPECT_EQ(frame->GetRowImage(RowOf("b.mp3")), 1);
}

TEST_F(DatabaseGuiTest, AFileThatCannotBeReadLeavesNoDatabaseAndNoNote) {
  {
    Settings settings("zubManager");
    settings.Write("Database", dir.File("missing.zubdb"));
    settings.Flush();
  }
  frame = new TestFrame;
  frame->Show();
  wxTEST_DIALOG(frame->LoadSettings(),
                ExpectMessage("Could not open or create the file", wxOK, "Error"));
  EXPECT_EQ(frame->database, nullptr);
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_CLOSE));
}

// The three answers of the save question when the database is closed.
struct SaveAnswer {
  const char* name;
  int answer;
  bool closed;
  int ratingOnDisk;
};

class SaveQuestionTest : public DatabaseGuiTest,
                         public ::testing::WithParamInterface<SaveAnswer> {};

TEST_P(SaveQuestionTest, CloseAsksAndActsOnTheAnswer) {
  const SaveAnswer& c = GetParam();
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_CLOSE),
                ExpectMessage("Save current changes?", c.answer, "Note"));
  EXPECT_EQ(frame->database == nullptr, c.closed);
  EXPECT_EQ(frame->modified, !c.closed);
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), c.ratingOnDisk);
  if (c.closed) {
    Idle();
    EXPECT_EQ(frame->GetRowCount(), 0);
    EXPECT_EQ(frame->selectedRows.GetCount(), 0);
    EXPECT_FALSE(frame->filterView);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveQuestionTest,
                         ::testing::Values(SaveAnswer{"Yes", wxYES, true, 4},
                                           SaveAnswer{"No", wxNO, true, 0},
                                           SaveAnswer{"Cancel", wxCANCEL, false, 0}),
                         [](const ::testing::TestParamInfo<SaveAnswer>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(DatabaseGuiTest, WindowCloseCancelledStaysOpenNoWritesSettingsOnly) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_EXIT), ExpectMessage("Save current changes?", wxCANCEL));
  EXPECT_FALSE(FrameGone());
  // A close that may be refused is refused, so whoever asked knows the window stays.
  bool closed = true;
  wxTEST_DIALOG(closed = frame->Close(), ExpectMessage("Save current changes?", wxCANCEL));
  EXPECT_FALSE(closed);
  EXPECT_FALSE(FrameGone());

  TypeWildcard("*.mp3");
  wxTEST_DIALOG(frame->Close(), ExpectMessage("Save current changes?", wxNO));
  EXPECT_TRUE(FrameGone());
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 0);
  const Settings settings("zubManager");
  EXPECT_EQ(settings.ReadString("Database", ""), path);
  EXPECT_EQ(settings.ReadString("FileViewWildcard", ""), "*.mp3");
}

// A settings file that cannot be read when the window closes is not written over: the next start
// still opens the database it names, and stderr says why the window's values were not written.
TEST_F(DatabaseGuiTest, ClosingLeavesASettingsFileThatCanNotBeReadWhole) {
  StartWith(MakeStandardDatabase());
  const std::string file = Settings("zubManager").FilePath(Settings::USER);
  const std::string held = ReadFile(file);
  ASSERT_NE(held.find("Database="), std::string::npos);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    ::testing::internal::CaptureStderr();
    frame->Close();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zubManager: Can not read the settings file " + file + ": " + std::strerror(EACCES)),
              std::string::npos)
        << said;
  }
  EXPECT_TRUE(FrameGone());
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(file), held);
}

// Started with a settings file it cannot read, the window says so, naming the file and why, before
// it goes on as if nothing were stored.
TEST_F(DatabaseGuiTest, StartingWithASettingsFileThatCanNotBeReadSaysSo) {
  const std::string path = MakeStandardDatabase();
  {
    Settings settings("zubManager");
    settings.Write("Database", path);
  }
  const std::string file = Settings("zubManager").FilePath(Settings::USER);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    frame = new TestFrame;
    frame->Show();
    wxTEST_DIALOG(frame->LoadSettings(),
                  ExpectMessage("Can not read the settings file " + file + ": " + std::strerror(EACCES) + ".",
                                wxOK, "Error"),
                  ExpectMessage("No database in use.", wxOK, "Note"));
    Idle();
  }
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
}

TEST_F(DatabaseGuiTest, AFailedSaveKeepsTheChangesAndTheWindow) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  // The folder of the database is gone: every save fails.
  frame->database->path = dir.File("gone/db.zubdb");

  // The box says which step failed, where, and why.
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SAVE),
                ExpectMessage("Could not open or create the file\n\nFile: " + dir.File("gone/db.zubdb") +
                                  "\n\nCould not create a new file in '" + dir.File("gone") +
                                  "': No such file or directory",
                              wxOK, "Error"));
  EXPECT_TRUE(frame->modified);

  wxTEST_DIALOG(SendMenu(frame, ID_MENU_CLOSE), ExpectMessage("Save current changes?", wxYES),
                ExpectMessage("", wxOK, "Error"));
  EXPECT_NE(frame->database, nullptr);
  EXPECT_TRUE(frame->modified);

  wxTEST_DIALOG(frame->Close(), ExpectMessage("Save current changes?", wxYES),
                ExpectMessage("", wxOK, "Error"));
  EXPECT_FALSE(FrameGone());

  // Back to a folder that exists: the same edit reaches the disk.
  frame->database->path = path;
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 4);
}

// Another zubManager on the same file (another user's, say) saved its own changes: a save from
// here, by Save or by the save question of Close, replaces them only when the user says so.
struct OtherSaveEntry {
  const char* name;
  bool viaClose;
};

class OtherProgramSaveTest : public DatabaseGuiTest,
                             public ::testing::WithParamInterface<OtherSaveEntry> {
protected:
  void SaveAnswering(int answer) {
    const char* const kChanged = "was changed by another program since it was opened or saved here.\nDo "
                                 "you want to replace it?";
    if (GetParam().viaClose) {
      wxTEST_DIALOG(SendMenu(frame, ID_MENU_CLOSE), ExpectMessage("Save current changes?", wxYES, "Note"),
                    ExpectMessage(kChanged, answer, "Note"));
    } else {
      wxTEST_DIALOG(SendMenu(frame, ID_MENU_SAVE), ExpectMessage(kChanged, answer, "Note"));
    }
  }
};

TEST_P(OtherProgramSaveTest, IsReplacedOnlyWhenTheUserSaysSo) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  {
    mp3DataBase other(path);  // as the other zubManager saves
    other.Load();
    FindTag(other, "a.mp3")->rating = 6;
    other.Save();
  }
  const std::string theirs = ReadFile(path);

  SaveAnswering(wxNO);
  EXPECT_EQ(ReadFile(path), theirs);
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zubsave-"), std::string::npos) << "left behind";
  ASSERT_NE(frame->database, nullptr);
  EXPECT_TRUE(frame->modified);
  EXPECT_EQ(FindTag(*frame->database, "b.mp3")->rating, 4);
  Idle();
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));

  SaveAnswering(wxYES);
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 4);
  EXPECT_EQ(RatingOnDisk(path, "a.mp3"), 1);
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(frame->database == nullptr, GetParam().viaClose);
  if (GetParam().viaClose) return;

  // The file is ours again: the next save asks nothing.
  ChooseRating(5);
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 5);
}

INSTANTIATE_TEST_SUITE_P(Entries, OtherProgramSaveTest,
                         ::testing::Values(OtherSaveEntry{"Save", false}, OtherSaveEntry{"Close", true}),
                         [](const ::testing::TestParamInfo<OtherSaveEntry>& info) {
                           return std::string(info.param.name);
                         });

// Whoever may write the database's folder (a shared music folder) puts a link to another file in
// the database's place while it is edited: a save, by Save or by the save question of Close,
// writes nothing, says where the link points, and keeps the changes open.
class LinkInPlaceTest : public DatabaseGuiTest, public ::testing::WithParamInterface<OtherSaveEntry> {};

TEST_P(LinkInPlaceTest, IsNotWrittenThrough) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  const std::string victim = dir.File("victim.conf");
  WriteFile(victim, "another user's file\n");
  const std::string original = ReadFile(path);
  fs::rename(path, path + ".old");
  fs::create_symlink(victim, path);

  const wxString refusal = "The database was not saved, and nothing was written:\n'" + ToWx(path) +
                           "' is now a symbolic link to '" + ToWx(victim) + "'";
  if (GetParam().viaClose) {
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_CLOSE), ExpectMessage("Save current changes?", wxYES, "Note"),
                  ExpectMessage(refusal, wxOK, "Error"));
  } else {
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_SAVE), ExpectMessage(refusal, wxOK, "Error"));
  }
  EXPECT_EQ(ReadFile(victim), "another user's file\n");
  EXPECT_EQ(fs::read_symlink(path), victim);
  EXPECT_EQ(ReadFile(path + ".old"), original);
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zubsave-"), std::string::npos) << "left behind";
  ASSERT_NE(frame->database, nullptr);
  EXPECT_TRUE(frame->modified);
  Idle();
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));

  // With the link taken away, the database is written anew in its place.
  ExpectSavedOnceTheLinkIsGone(path, victim, "b.mp3", 4);
}

INSTANTIATE_TEST_SUITE_P(Entries, LinkInPlaceTest,
                         ::testing::Values(OtherSaveEntry{"Save", false}, OtherSaveEntry{"Close", true}),
                         [](const ::testing::TestParamInfo<OtherSaveEntry>& info) {
                           return std::string(info.param.name);
                         });

// A database opened through a link of the user's own is saved through it, the link kept.
TEST_F(DatabaseGuiTest, ADatabaseOpenedThroughALinkIsSavedThroughIt) {
  const std::string real = MakeStandardDatabase();
  const std::string path = dir.File("shared/db.zubdb");
  fs::create_directories(dir.File("shared"));
  fs::create_symlink(real, path);
  StartWith(path);
  ModifyB();
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(fs::read_symlink(path), real);
  EXPECT_EQ(RatingOnDisk(real, "b.mp3"), 4);
}

// A new database in a folder others may write (a shared music folder), under the name the guide
// offers: a link put at that name before the name was picked, or while the guide still runs, is
// written through only when it is the user's own and stood there at the pick. Otherwise the save
// writes nothing, names the link and where it points, and keeps the database open with its changes.
struct GuideLink {
  const char* name;
  bool byAnotherUser;
  bool beforePick;     // else put there while the category file is picked
  const char* refusal;  // what the box says of the link between its name and its target; null: followed
};

class GuideLinkTest : public DatabaseGuiTest, public ::testing::WithParamInterface<GuideLink> {};

TEST_P(GuideLinkTest, IsWrittenThroughOnlyWhenTheUsersOwnFromThePick) {
  const GuideLink& c = GetParam();
  if (c.byAnotherUser && geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string shared = SharedFolder();
  MakeMusic({"x.mp3"}, "shared");
  const std::string categories = MakeCategoryFile();
  const std::string victim = dir.File("secret");
  WriteFile(victim, "root secret", 0600);
  const std::string path = shared + "/zubManager.zubdb";
  if (c.beforePick) MakeLink(victim, path, c.byAnotherUser);
  StartEmpty();
  const ScopedCurrentFolder here(shared);  // where the guide offers its name
  frame->chooserAnswers = {shared};
  if (c.beforePick) {
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                  TypeIntoFileDialog("zubManager.zubdb"),
                  ExpectMessage("exists already.\nDo you want to replace it?", wxYES, "Note"),
                  ExpectMessage("Step 2:", wxOK), ExpectFileDialog(categories), ExpectMessage("Step 3:", wxOK),
                  ExpectDialog<ManagePaths>(AddMusic));
  } else {
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                  TypeIntoFileDialog("zubManager.zubdb"), ExpectMessage("Step 2:", wxOK),
                  ExpectFileDialog(categories, [&] { MakeLink(victim, path, c.byAnotherUser); }),
                  ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(AddMusic));
  }
  ASSERT_NE(frame->database, nullptr);
  ASSERT_EQ(frame->database->path, path);
  ASSERT_TRUE(frame->modified);

  if (!c.refusal) {
    SendMenu(frame, ID_MENU_SAVE);
    EXPECT_FALSE(frame->modified);
    EXPECT_EQ(fs::read_symlink(path), victim);
    EXPECT_EQ(RatingOnDisk(victim, "x.mp3"), 0);
    return;
  }
  struct stat link;
  ASSERT_EQ(lstat(path.c_str(), &link), 0);
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SAVE),
                ExpectMessage("The database was not saved, and nothing was written:\n'" + ToWx(path) + "'" +
                                  c.refusal + "'" + ToWx(victim) + "'",
                              wxOK, "Error"));
  EXPECT_EQ(ReadFile(victim), "root secret");
  EXPECT_EQ(FileMode(victim), 0600u);
  EXPECT_EQ(fs::read_symlink(path), victim);
  struct stat after;
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, link.st_ino);
  EXPECT_EQ(after.st_uid, link.st_uid);
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zubsave-"), std::string::npos) << "left behind";
  ASSERT_NE(frame->database, nullptr);
  EXPECT_TRUE(frame->modified);

  // With the link taken away, the new database takes its name.
  ExpectSavedOnceTheLinkIsGone(path, victim, "x.mp3", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Links, GuideLinkTest,
    ::testing::Values(GuideLink{"AnotherUsersBeforeThePick", true, true, " is a symbolic link to "},
                      GuideLink{"AnotherUsersDuringTheGuide", true, false, " is now a symbolic link to "},
                      GuideLink{"UsersOwnDuringTheGuide", false, false, " is now a symbolic link to "},
                      GuideLink{"UsersOwnBeforeThePick", false, true, nullptr}),
    [](const ::testing::TestParamInfo<GuideLink>& info) { return std::string(info.param.name); });

// A file that cannot be opened leaves nothing of the database open before: no page, no path,
// no row.
TEST_F(DatabaseGuiTest, AFailedOpenLeavesNothingOfThePreviousDatabase) {
  StartWith(MakeStandardDatabase());
  Select("a.mp3");
  Idle();
  ASSERT_FALSE(frame->FindWindow(ID_PATH_LABEL)->GetLabel().empty());
  const std::string broken = dir.File("broken.zubdb");
  WriteFile(broken, "not a database");
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_OPEN), ExpectFileDialog(broken),
                ExpectMessage("", wxOK, "Error"));
  Idle();
  EXPECT_EQ(frame->database, nullptr);
  EXPECT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_EQ(Notebook()->GetPageText(0), "");
  EXPECT_FALSE(Box(0, 0)->IsShown());
  EXPECT_EQ(frame->FindWindow(ID_PATH_LABEL)->GetLabel(), "");
  EXPECT_EQ(frame->GetRowCount(), 0);
}

TEST_F(DatabaseGuiTest, ADatabaseInAFolderWhoseNameIsNotUtf8Opens) {
  const std::string first = MakeStandardDatabase();
  fs::create_directories(dir.File("caf\xe9"));
  const std::string second = MakeDatabase({{"z.mp3", 1, {{0, 1}}, 0}}, "caf\xe9/db.zubdb", "caf\xe9/music");
  StartWith(first);
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_OPEN), ExpectFileDialog(second));
  Idle();
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, second);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"z.mp3"}));
  frame->Close();
  EXPECT_EQ(StoredDatabaseSetting(), second);
}

// GTK matches the dialogs' patterns against the name it shows, which for a name that is not UTF-8
// ends in " (invalid encoding)": such a database and such a category file are reached through
// "All files" and read as picked.
TEST_F(DatabaseGuiTest, FilesWhoseNamesAreNotUtf8AreReachedInTheOpenDialogs) {
  const std::string first = MakeStandardDatabase();
  const std::string latin1 = MakeDatabase({{"z.mp3", 1, {{0, 1}}, 0}}, "caf\xe9.zubdb", "other");
  StartWith(first);
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_OPEN), ExpectFileDialog(latin1));
  Idle();
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, latin1);
  EXPECT_EQ(RowNames(), std::vector<std::string>{"z.mp3"});

  const std::string categories = dir.File("caf\xe9.zubcat");
  WriteFile(categories, ".Era\r\nSixties\r\n.end\r\n");
  auto categoriesRead = [&](ManagePaths*) {
    EXPECT_EQ(frame->database->path, dir.File("new.zubdb"));
    EXPECT_EQ(Notebook()->GetPageText(0), "Era");
    return wxID_CANCEL;
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("new.zubdb")), ExpectMessage("Step 2:", wxOK), ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(categoriesRead));
}

// No path is no file: the open database stays, and the box says why.
TEST_F(DatabaseGuiTest, AnEmptyPathOpensNothingAndKeepsTheOpenDatabase) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  wxTEST_DIALOG(frame->OpenDatabase(""), ExpectMessage("could not be read", wxOK, "Error"));
  Idle();
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, path);
  EXPECT_EQ(frame->GetRowCount(), 3);
}

TEST_F(DatabaseGuiTest, OpeningAnotherDatabaseAsksOnceAndShowsOnlyIt) {
  const std::string first = MakeStandardDatabase();
  const std::string second = MakeDatabase({{"z.mp3", 1, {{0, 1}}, 0}}, "second.zubdb", "music2");
  StartWith(first);
  ModifyB();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_OPEN), ExpectMessage("Save current changes?", wxNO),
                ExpectFileDialog(second));
  Idle();
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, second);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"z.mp3"}));
  EXPECT_EQ(frame->selectedRows.GetCount(), 0);
  EXPECT_FALSE(frame->modified);
}

TEST_F(DatabaseGuiTest, ReadOnlyForcesTheFilterViewAndNeverModifies) {
  const std::string path = MakeStandardDatabase();
  StartWith(path, true);
  EXPECT_FALSE(frame->writable);
  EXPECT_TRUE(frame->filterView);
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_FILE_VIEW));
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_SEARCH_DIRECTORIES));
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_FILTER_VIEW));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a.mp3", "c.ogg"}));

  ChooseRating(1);
  Idle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a.mp3"}));
  Presets()->SetValue("mine");
  ClickButton(frame, ID_STORE_PRESET);
  EXPECT_EQ(frame->database->presets.GetCount(), 1);
  SendMenu(frame, ID_MENU_RESYNC);
  EXPECT_FALSE(frame->modified);
  Idle();
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));
}

// This thread's file-system rights for a while: as root, those of nobody, so that a folder
// only root may write is one the test may not write either (setfsuid changes this thread alone).
class ScopedFilesystemUser {
public:
  ScopedFilesystemUser() : root(geteuid() == 0) {
    if (root) {
      setfsgid(65534);
      setfsuid(65534);
    }
  }
  ~ScopedFilesystemUser() {
    if (root) {
      setfsuid(0);
      setfsgid(0);
    }
  }
  ScopedFilesystemUser(const ScopedFilesystemUser&) = delete;
  ScopedFilesystemUser& operator=(const ScopedFilesystemUser&) = delete;

private:
  bool root;
};

// A database file the user may write, in a folder the user may not: no save could replace it,
// so it opens read-only instead of failing at every Save.
TEST_F(DatabaseGuiTest, AWritableDatabaseInAFolderTheUserMayNotWriteOpensReadOnly) {
  fs::create_directory(dir.File("shut"));
  const std::string path = MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}}, "shut/db.zubdb");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("shut").c_str(), 0555), 0);
  StartEmpty();
  {
    const ScopedFilesystemUser user;
    wxTEST_DIALOG(frame->OpenDatabase(path), ExpectMessage("No write permissions for the database.", wxOK, "Note"));
  }
  ASSERT_NE(frame->database, nullptr);
  EXPECT_FALSE(frame->writable);
  EXPECT_TRUE(frame->filterView);
  Idle();
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));
}

TEST_F(DatabaseGuiTest, ReSyncOfAnUnchangedLibraryOnlyMarksModified) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  SendMenu(frame, ID_MENU_RESYNC);
  EXPECT_TRUE(frame->modified);
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_EQ(frame->GetRowCount(), 3);
  EXPECT_EQ(frame->duplicatesRuns, 0);
}

TEST_F(DatabaseGuiTest, AFailedReSyncShowsTheErrorAndDoesNotModify) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  fs::remove_all(dir.File("music"));
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage("Can not find or open the directory", wxOK, "Error"));
  EXPECT_FALSE(frame->modified);
  EXPECT_TRUE(frame->IsEnabled());
}

// A folder named in Latin-1 is named in the error as it shows elsewhere, not as an empty box.
TEST_F(DatabaseGuiTest, AFailedReSyncNamesAFolderWhoseNameIsNotUtf8) {
  const std::string folder = "caf\xe9";
  StartWith(MakeDatabase({{"a.mp3", 1, {}, 0}}, "db.zubdb", folder));
  fs::remove_all(dir.File(folder));
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage(ToWx("Can not find or open the directory '" + dir.File(folder) + "'"), wxOK, "Error"));
}

TEST_F(DatabaseGuiTest, ReSyncOffersUnassignedTagsToDeleteOrKeep) {
  const std::string path = MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0},
                                         {"b.mp3", 2, {{0, 2}}, 0},
                                         {"c.mp3", 3, {{0, 4}}, 0},
                                         {"d.mp3", 0, {}, 0}});
  StartWith(path);
  fs::remove(dir.File("music/a.mp3"));
  fs::remove(dir.File("music/b.mp3"));
  fs::remove(dir.File("music/c.mp3"));

  auto driveDialog = [this](Unassigned* dialog) {
    auto* list = static_cast<wxListCtrl*>(dialog->FindWindow(ID_UNASSIGNED_LIST));
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_FALSE(dialog->FindWindow(ID_UNASSIGNED_DELETE)->IsEnabled());
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(dialog->FindWindow(ID_UNASSIGNED_DELETE)->IsEnabled());
    // No keeps everything, Yes deletes the two selected tags.
    ClickButton(dialog, ID_UNASSIGNED_DELETE);
    EXPECT_EQ(list->GetItemCount(), 3);
    ClickButton(dialog, ID_UNASSIGNED_DELETE);
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), "b.mp3");
    EXPECT_FALSE(dialog->FindWindow(ID_UNASSIGNED_DELETE)->IsEnabled());
    ClickButton(dialog, ID_UNASSIGNED_DONE);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage("tags without corresponding files", wxOK, "Note"),
                ExpectDialog<Unassigned>(driveDialog),
                ExpectMessage("This will delete the selected tag(s)!", wxNO, "WARNING"),
                ExpectMessage("This will delete the selected tag(s)!", wxYES, "WARNING"));
  EXPECT_EQ(frame->database->unassignedTags.GetCount(), 0);
  EXPECT_EQ(FindTag(*frame->database, "a.mp3"), nullptr);
  EXPECT_EQ(FindTag(*frame->database, "c.mp3"), nullptr);
  Cmp3Tag* kept = FindTag(*frame->database, "b.mp3");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->rating, 2);
  EXPECT_EQ(kept->file, nullptr);
  EXPECT_TRUE(frame->modified);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"d.mp3"}));

  // The kept tag is written as a tag without file and comes back with it.
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 2);
}

TEST_F(DatabaseGuiTest, UnassignedTagsClosedWithEscapeGoBackToTheTags) {
  const std::string path = MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}, {"d.mp3", 0, {}, 0}});
  StartWith(path);
  fs::remove(dir.File("music/a.mp3"));
  auto pressEscape = [](Unassigned* dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    dialog->GetEventHandler()->ProcessEvent(key);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage("tags without corresponding files", wxOK),
                ExpectDialog<Unassigned>(pressEscape));
  EXPECT_EQ(frame->database->unassignedTags.GetCount(), 0);
  ASSERT_NE(FindTag(*frame->database, "a.mp3"), nullptr);
}

TEST_F(DatabaseGuiTest, DuplicateNamesEndInTerminateWithoutWritingTheDatabase) {
  const std::string path = MakeStandardDatabase();
  StartWith(path);
  ModifyB();
  fs::create_directories(dir.File("music/sub"));
  std::ofstream(dir.File("music/sub/a.mp3")) << "again";
  frame->duplicatesResult = 0;
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage("Two or more files have identical file names.", wxOK, "Error"));
  EXPECT_EQ(frame->duplicatesRuns, 1);
  EXPECT_TRUE(FrameGone());
  EXPECT_EQ(RatingOnDisk(path, "b.mp3"), 0);
  EXPECT_EQ(StoredDatabaseSetting(), path);
}

// The guide: each of its cancels, then a whole run.
TEST_F(DatabaseGuiTest, GuideCancelledAtAnyFileDialogKeepsTheOldDatabase) {
  const std::string path = MakeStandardDatabase();
  const std::string categories = MakeCategoryFile();
  StartWith(path);
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK, "Note"),
                ExpectFileDialog("", wxID_CANCEL));
  EXPECT_EQ(frame->database->path, path);

  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("new.zubdb")),
                ExpectMessage("Step 2:", wxOK, "Note"),
                ExpectFileDialog("", wxID_CANCEL));
  EXPECT_EQ(frame->database->path, path);

  // A category file that does not exist is named and asked for again.
  const std::string missing = dir.File("nothing.zubcat");
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("new.zubdb")),
                ExpectMessage("Step 2:", wxOK), TypeIntoFileDialog(missing),
                ExpectMessage("The file '" + wxString::FromUTF8(missing) + "' does not exist!", wxOK, "Error"),
                ExpectFileDialog("", wxID_CANCEL));
  EXPECT_EQ(frame->database->path, path);
  EXPECT_FALSE(fs::exists(dir.File("new.zubdb")));
}

// zubManager asks about the file it will write, whatever name the chooser returns.
TEST_F(DatabaseGuiTest, GuideAsksBeforeTakingTheNameOfAnExistingDatabase) {
  const std::string path = MakeStandardDatabase();  // db.zubdb
  StartWith(path);
  const std::string typed = dir.File("db");
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(typed),
                ExpectMessage("exists already.\nDo you want to replace it?", wxNO, "Note"));
  EXPECT_EQ(frame->database->path, path);
  EXPECT_EQ(frame->GetRowCount(), 3);
}

// The user agreed to replace the file of that name: the new database's save asks no more.
TEST_F(DatabaseGuiTest, GuideOverAnExistingDatabaseSavesWithoutAskingAgain) {
  const std::string path = MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}});
  const std::string categories = MakeCategoryFile();
  const std::string music = MakeMusic({"x.mp3", "y.ogg"}, "songs");
  StartEmpty();
  frame->chooserAnswers = {music};
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(path),
                ExpectMessage("exists already.\nDo you want to replace it?", wxYES, "Note"),
                ExpectMessage("Step 2:", wxOK), ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(AddMusic));
  ASSERT_NE(frame->database, nullptr);
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(RatingOnDisk(path, "x.mp3"), 0);
  EXPECT_EQ(RatingOnDisk(path, "a.mp3"), -1);
}

TEST_F(DatabaseGuiTest, GuideCancelledAtTheSearchDirectoriesLeavesNoDatabase) {
  const std::string categories = MakeCategoryFile();
  StartEmpty();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("new.zubdb")),
                ExpectMessage("Step 2:", wxOK),
                ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK, "Note"),
                ExpectDialog<ManagePaths>([](ManagePaths*) { return wxID_CANCEL; }));
  EXPECT_EQ(frame->database, nullptr);
  Idle();
  EXPECT_EQ(Notebook()->GetPageCount(), 1u);
  EXPECT_FALSE(fs::exists(dir.File("new.zubdb")));
  frame->Close();
  EXPECT_EQ(StoredDatabaseSetting(), "<absent>");
}

TEST_F(DatabaseGuiTest, GuideWithAnUnreadableCategoryFileDropsTheNewDatabase) {
  StartEmpty();
  const std::string bad = dir.File("bad.zubcat");
  std::ofstream(bad) << "a sub category before any main category\n";
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("new.zubdb")),
                ExpectMessage("Step 2:", wxOK), ExpectFileDialog(bad),
                ExpectMessage("Category File Structure Invalid", wxOK, "Error"),
                ExpectMessage("The category file could not be read.", wxOK, "Error"));
  EXPECT_EQ(frame->database, nullptr);
}

TEST_F(DatabaseGuiTest, GuideToTheEndGivesAModifiedUnsavedDatabaseWithTheExtension) {
  const std::string categories = MakeCategoryFile();
  const std::string music = MakeMusic({"x.mp3", "y.ogg", "notes.txt"});
  StartEmpty();
  auto addMusic = [](ManagePaths* dialog) {
    EXPECT_FALSE(dialog->FindWindow(wxID_OK)->IsEnabled());
    ClickButton(dialog, ID_PATH_ADD);
    ClickButton(dialog, ID_PATH_ADD);  // the same folder again: still one line
    EXPECT_EQ(static_cast<wxListBox*>(dialog->FindWindow(ID_PATH_LISTBOX))->GetCount(), 1u);
    EXPECT_TRUE(dialog->FindWindow(wxID_OK)->IsEnabled());
    ClickButton(dialog, wxID_OK);
    return dialog->GetReturnCode();
  };
  frame->chooserAnswers = {music, music};
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("fresh")),
                ExpectMessage("Step 2:", wxOK),
                ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(addMusic));
  // The second chooser starts where the first one ended.
  EXPECT_EQ(frame->chooserStarts, (std::vector<std::string>{"", music}));
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, dir.File("fresh.zubdb"));
  EXPECT_TRUE(frame->modified);
  EXPECT_FALSE(frame->filterView);
  ASSERT_EQ(frame->database->searchPaths->GetCount(), 1);
  EXPECT_EQ(*frame->database->searchPaths->GetAt(0), music);
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 2);
  EXPECT_EQ(Notebook()->GetPageText(0), "Genre");
  EXPECT_FALSE(fs::exists(dir.File("fresh.zubdb")));

  // Declining the save leaves the settings pointing at no unwritten file.
  wxTEST_DIALOG(frame->Close(), ExpectMessage("Save current changes?", wxNO));
  EXPECT_TRUE(FrameGone());
  EXPECT_EQ(StoredDatabaseSetting(), "<absent>");
}

// Every pick of the guide in a folder whose name is not UTF-8: the database file, the category
// file beside it and the search directory, each as the bytes picked.
TEST_F(DatabaseGuiTest, GuideTakesItsFilesFromAFolderWhoseNameIsNotUtf8) {
  const std::string folder = dir.File("caf\xe9");
  const std::string music = MakeMusic({"x.mp3"}, "caf\xe9/music");
  mp3DataBase scheme(dir.File("scheme.zubdb"));
  AddTestCategories(scheme);
  const std::string categories = folder + "/detailed.zubcat";
  scheme.SaveCategories(categories);
  StartEmpty();
  frame->realChooser = true;
  auto addMusic = [](ManagePaths* dialog) {
    ClickButton(dialog, ID_PATH_ADD);
    ClickButton(dialog, wxID_OK);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(folder + "/new.zubdb"),
                ExpectMessage("Step 2:", wxOK),
                ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(addMusic), ExpectDirDialog(music));
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, folder + "/new.zubdb");
  ASSERT_EQ(frame->database->searchPaths->GetCount(), 1);
  EXPECT_EQ(*frame->database->searchPaths->GetAt(0), music);
  Idle();
  EXPECT_EQ(RowNames(), std::vector<std::string>{"x.mp3"});
  EXPECT_EQ(Notebook()->GetPageText(0), "Genre");
  SendMenu(frame, ID_MENU_SAVE);
  mp3DataBase saved(folder + "/new.zubdb");
  saved.Load();
  EXPECT_EQ(*saved.searchPaths->GetAt(0), music);
}

TEST_F(DatabaseGuiTest, GuideEndingInTerminateWritesNeitherDatabaseNorItsSetting) {
  const std::string categories = MakeCategoryFile();
  const std::string music = MakeMusic({"x.mp3"});
  MakeMusic({"x.mp3"}, "music/again");
  StartEmpty();
  frame->chooserAnswers = {music};
  frame->duplicatesResult = 0;
  auto addMusic = [](ManagePaths* dialog) {
    ClickButton(dialog, ID_PATH_ADD);
    ClickButton(dialog, wxID_OK);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("fresh.zubdb")),
                ExpectMessage("Step 2:", wxOK),
                ExpectFileDialog(categories),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(addMusic),
                ExpectMessage("Two or more files have identical file names.", wxOK, "Error"));
  EXPECT_EQ(frame->duplicatesRuns, 1);
  EXPECT_TRUE(FrameGone());
  EXPECT_FALSE(fs::exists(dir.File("fresh.zubdb")));
  const Settings settings("zubManager");
  EXPECT_EQ(settings.ReadString("Database", "<absent>"), "<absent>");
  EXPECT_EQ(settings.ReadLong("FileViewSort", -1), SORT_STATUS);  // the rest is written
}

// GTK reports the folder the chooser showed as the dialog's directory; a typed sub folder, a
// typed full path or a pick from "Recent" leave it elsewhere than the chosen file.
struct ShownFolder {
  const char* name;
  const char* folder;  // below the test folder ("" the folder itself); null: "Recent", no folder
};

class OpenFromAnyFolderTest : public DatabaseGuiTest,
                              public ::testing::WithParamInterface<ShownFolder> {};

TEST_P(OpenFromAnyFolderTest, OpensTheChosenFile) {
  const std::string first = MakeStandardDatabase();
  fs::create_directories(dir.File("lib"));
  const std::string chosen = MakeDatabase({{"z.mp3", 1, {{0, 1}}, 0}}, "lib/second.zubdb", "music2");
  MakeDatabase({{"decoy.mp3", 1, {{0, 1}}, 0}}, "second.zubdb", "music3");
  fs::create_directories(dir.File("elsewhere"));
  StartWith(first);
  const ShownFolder& c = GetParam();
  const std::string shown = !c.folder ? "" : *c.folder ? dir.File(c.folder) : dir.Path();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_OPEN), ExpectFileDialog(chosen, wxID_OK, shown));
  Idle();
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, chosen);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"z.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(Choices, OpenFromAnyFolderTest,
                         ::testing::Values(ShownFolder{"TypedSubFolder", ""},
                                           ShownFolder{"TypedFullPath", "elsewhere"},
                                           ShownFolder{"Recent", nullptr}),
                         [](const ::testing::TestParamInfo<ShownFolder>& info) {
                           return std::string(info.param.name);
                         });

// The fault once seen: a name typed with a sub folder saved over the database of that name in
// the folder the chooser showed.
TEST_F(DatabaseGuiTest, GuideSavesTheTypedFileAndLeavesTheOneInTheShownFolder) {
  MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}}, "mylib.zubdb");
  const std::string before = ReadFile(dir.File("mylib.zubdb"));
  const std::string categories = MakeCategoryFile();
  const std::string music = MakeMusic({"x.mp3", "y.ogg"}, "songs");
  StartEmpty();
  frame->chooserAnswers = {music};
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                ExpectFileDialog(dir.File("songs/mylib.zubdb"), wxID_OK, dir.Path()),
                ExpectMessage("Step 2:", wxOK), ExpectFileDialog(categories, wxID_OK, ""),
                ExpectMessage("Step 3:", wxOK), ExpectDialog<ManagePaths>(AddMusic));
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, dir.File("songs/mylib.zubdb"));
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_EQ(ReadFile(dir.File("mylib.zubdb")), before);
  mp3DataBase saved(dir.File("songs/mylib.zubdb"));
  saved.Load();
  EXPECT_EQ(saved.tags->GetCount(), 2);
  EXPECT_EQ(saved.mainCategories.GetCount(), 2);
}

// The same guide through GTK's own chooser, typed into as a person would: a relative name for
// the database, a full path for the category file.
TEST_F(DatabaseGuiTest, GuideThroughTheRealChooserTypedRelativeAndFullPaths) {
  MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}}, "mylib.zubdb");
  const std::string before = ReadFile(dir.File("mylib.zubdb"));
  const std::string categories = MakeCategoryFile();
  const std::string music = MakeMusic({"x.mp3"}, "songs");
  StartEmpty();
  ScopedCurrentFolder here(dir.Path());
  frame->chooserAnswers = {music};
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEW), ExpectMessage("three simple steps", wxOK),
                TypeIntoFileDialog("songs/mylib.zubdb"), ExpectMessage("Step 2:", wxOK),
                TypeIntoFileDialog(categories), ExpectMessage("Step 3:", wxOK),
                ExpectDialog<ManagePaths>(AddMusic));
  ASSERT_NE(frame->database, nullptr);
  EXPECT_EQ(frame->database->path, dir.File("songs/mylib.zubdb"));
  EXPECT_EQ(Notebook()->GetPageText(0), "Genre");
  SendMenu(frame, ID_MENU_SAVE);
  EXPECT_EQ(ReadFile(dir.File("mylib.zubdb")), before);
  EXPECT_TRUE(fs::exists(dir.File("songs/mylib.zubdb")));
}

}  // namespace
}  // namespace zubtest
