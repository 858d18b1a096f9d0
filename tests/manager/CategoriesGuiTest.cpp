// The category manager and the move dialog, on the main window's database and on category files.
#include <wx/listctrl.h>

#include "core/Stream.h"
#include "manager/CManageCategories.h"
#include "manager/CMoveCategory.h"
#include "manager/CRename.h"
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

wxListCtrl* ListOf(wxWindow* dialog, int id) { return static_cast<wxListCtrl*>(dialog->FindWindow(id)); }

// Selects a row as a click does: the state, and the selection event.
void SelectRow(wxWindow* dialog, int id, long row) {
  wxListCtrl* list = ListOf(dialog, id);
  list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, id);
  event.SetEventObject(list);
  event.m_itemIndex = row;
  list->GetEventHandler()->ProcessEvent(event);
}

std::vector<std::string> Rows(wxWindow* dialog, int id, int column = 0) {
  std::vector<std::string> rows;
  wxListCtrl* list = ListOf(dialog, id);
  for (long r = 0; r < list->GetItemCount(); ++r) rows.push_back(list->GetItemText(r, column).ToStdString());
  return rows;
}

// The name dialog answered with a name.
ExpectDialog<CRename> Name(const wxString& name) {
  return ExpectDialog<CRename>([name](CRename* d) {
    d->name = name;
    return wxID_OK;
  });
}

class CategoriesGuiTest : public ManagerGuiTest {
protected:
  void SetUp() override {
    // Genre (0: Rock, Pop, Jazz) and Mood (1: Calm, Wild).
    StartWith(MakeDatabase({{"a.mp3", 1, {{0, 0b011}, {1, 0b01}}, 0},
                            {"b.mp3", 2, {{0, 0b010}}, 0},
                            {"c.mp3", 3, {{1, 0b10}}, 0}}));
  }
  std::unique_ptr<CManageCategories> Open() {
    return std::make_unique<CManageCategories>(frame, wxID_ANY, "Manage Categories", wxDefaultPosition,
                                               wxSize(780, 580));
  }
  std::string CategoryFile(const std::string& text, const std::string& name = "c.zubcat") {
    const std::string file = dir.File(name);
    WriteFile(file, text);
    return file;
  }
};

TEST_F(CategoriesGuiTest, ShowsTheDatabaseWithItsCountsAndCreatesWithTheSmallestFreeId) {
  auto dialog = Open();
  EXPECT_EQ(dialog->GetTitle(), "Manage Categories - [internal DB]");
  EXPECT_FALSE(dialog->FindWindow(ID_CATEGORY_EDIT_DB)->IsEnabled());
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), (std::vector<std::string>{"Genre", "Mood"}));
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST, 1), (std::vector<std::string>{"2", "2"}));
  SelectRow(dialog.get(), ID_CATEGORY_MAIN_LIST, 0);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_SUB_LIST), (std::vector<std::string>{"Rock", "Pop", "Jazz"}));
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_SUB_LIST, 1), (std::vector<std::string>{"1", "2", "0"}));

  // Refused names change nothing: the reserved one, and one a category file could not keep.
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("End"),
                ExpectMessage("This name is reserved and may not be used!", wxOK, "Stop"));
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Decade "),
                ExpectMessage("ends with a blank", wxOK, "Stop"));
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name(""));
  EXPECT_FALSE(dialog->changed);

  delete frame->database->mainCategories.GetAt(0);
  frame->database->mainCategories.SetAt(0, new Cmp3MainCategory("Genre", 3));  // ids 3 and 1
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Decade"));
  EXPECT_TRUE(dialog->changed);
  ASSERT_EQ(frame->database->mainCategories.GetCount(), 3);
  EXPECT_EQ(frame->database->mainCategories.GetAt(2)->id, 0);

  // Up to 256; the 257th is refused.
  for (int i = 3; i < 256; ++i) {
    const int id = i == 3 ? 2 : i;
    frame->database->mainCategories.Add(new Cmp3MainCategory("m", id));
  }
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW),
                ExpectMessage("Maximum number of Main Categories reached.", wxOK, "Stop"));
  EXPECT_EQ(frame->database->mainCategories.GetCount(), 256);
}

TEST_F(CategoriesGuiTest, UpDownAndSortKeepTheSelectionWhereTheyShould) {
  auto dialog = Open();
  ClickButton(dialog.get(), ID_MAIN_DOWN);  // nothing selected
  EXPECT_FALSE(dialog->changed);
  SelectRow(dialog.get(), ID_CATEGORY_MAIN_LIST, 0);
  ClickButton(dialog.get(), ID_MAIN_UP);  // the first row stays
  EXPECT_FALSE(dialog->changed);
  ClickButton(dialog.get(), ID_MAIN_DOWN);
  EXPECT_TRUE(dialog->changed);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), (std::vector<std::string>{"Mood", "Genre"}));
  EXPECT_EQ(dialog->selectedMain, 1);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_SUB_LIST), (std::vector<std::string>{"Rock", "Pop", "Jazz"}));
  SelectRow(dialog.get(), ID_CATEGORY_SUB_LIST, 2);
  ClickButton(dialog.get(), ID_SUB_UP);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_SUB_LIST), (std::vector<std::string>{"Rock", "Jazz", "Pop"}));
  EXPECT_EQ(dialog->selectedSub, 1);
  ClickButton(dialog.get(), ID_MAIN_SORT);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), (std::vector<std::string>{"Genre", "Mood"}));
  EXPECT_EQ(dialog->selectedMain, -1);
  // The tags keep their ids: nothing but the order changed.
  EXPECT_EQ(FindTag(*frame->database, "a.mp3")->categories.GetSubMask(0), 0b011u);
}

TEST_F(CategoriesGuiTest, DeletingAndMovingRewriteTheMarksAndTheMainWindowFollows) {
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  frame->database->currentFilter->categorySets[CATEGORY_SET_ALL].SetSubMask(0, 0b001);
  auto* preset = new CFilter("*", 6, 0, 0);
  preset->SetPresetName("Rock");
  preset->categorySets[CATEGORY_SET_INCLUDE].SetSubMask(0, 0b001);
  frame->database->presets.Insert(preset);
  Idle();

  wxTEST_DIALOG(SendMenu(frame, ID_MENU_CATEGORIES), ExpectDialog<CManageCategories>([](CManageCategories* d) {
                  SelectRow(d, ID_CATEGORY_MAIN_LIST, 0);
                  SelectRow(d, ID_CATEGORY_SUB_LIST, 0);  // Rock: a.mp3
                  wxTEST_DIALOG(ClickButton(d, ID_SUB_DELETE),
                                ExpectMessage("WARNING: the selected Sub Category has tagged files!", wxYES));
                  EXPECT_EQ(Rows(d, ID_CATEGORY_SUB_LIST), (std::vector<std::string>{"Pop", "Jazz"}));
                  // Pop (a, b) moves to Mood/Wild.
                  SelectRow(d, ID_CATEGORY_SUB_LIST, 0);
                  wxTEST_DIALOG(ClickButton(d, ID_SUB_MOVE), ExpectMessage("Do you want to proceed?", wxYES),
                                ExpectDialog<CMoveCategory>([](CMoveCategory* m) {
                                  EXPECT_FALSE(m->FindWindow(wxID_OK)->IsEnabled());
                                  SelectRow(m, ID_CATEGORY_MAIN_LIST, 1);
                                  SelectRow(m, ID_CATEGORY_SUB_LIST, 1);
                                  EXPECT_TRUE(m->FindWindow(wxID_OK)->IsEnabled());
                                  return wxID_OK;
                                }));
                  EXPECT_EQ(Rows(d, ID_CATEGORY_MAIN_LIST, 1), (std::vector<std::string>{"0", "3"}));
                  ClickButton(d, wxID_OK);
                  return wxID_OK;
                }));
  Idle();
  mp3DataBase& db = *frame->database;
  EXPECT_EQ(FindTag(db, "a.mp3")->categories.GetSubMask(0), 0u);
  EXPECT_EQ(FindTag(db, "a.mp3")->categories.GetSubMask(1), 0b11u);
  EXPECT_EQ(FindTag(db, "b.mp3")->categories.GetSubMask(1), 0b10u);
  // The deleted category no longer filters, here or in the preset.
  EXPECT_TRUE(db.currentFilter->categorySets[CATEGORY_SET_ALL].IsEmpty());
  EXPECT_TRUE(db.presets.GetAt(0)->categorySets[CATEGORY_SET_INCLUDE].IsEmpty());
  EXPECT_TRUE(frame->modified);
  EXPECT_EQ(Box(0, 0)->GetLabel(), "Pop");
  EXPECT_FALSE(Box(0, 2)->IsShown());
}

TEST_F(CategoriesGuiTest, CategoryFilesOpenEditSaveAndGoBackToTheDatabase) {
  const std::string file = CategoryFile(".Decade\r\nSixties\r\n.end\r\n");
  auto dialog = Open();
  SelectRow(dialog.get(), ID_CATEGORY_MAIN_LIST, 0);
  ClickButton(dialog.get(), ID_MAIN_DOWN);  // the database changed before the file was opened
  const std::string gone = CategoryFile(".Gone\n", "gone.zubcat");
  const wxString missing = wxString::FromUTF8(gone);
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE),
                ExpectFileDialog(gone, [gone] { std::filesystem::remove(gone); }),
                ExpectMessage("The file '" + missing + "' does not exist!", wxOK, "Error"),
                ExpectFileDialog(file));
  EXPECT_EQ(dialog->GetTitle(), "Manage Categories - [" + wxString::FromUTF8(file) + "]");
  EXPECT_TRUE(dialog->FindWindow(ID_CATEGORY_EDIT_DB)->IsEnabled());
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST, 1), std::vector<std::string>{"0"});
  EXPECT_FALSE(dialog->changed);

  SelectRow(dialog.get(), ID_CATEGORY_MAIN_LIST, 0);
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_SUB_NEW), Name("Seventies"));
  // Edit DB asks; saving writes the file where the dialog pointed.
  const std::string saved = dir.File("saved.zubcat");
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_EDIT_DB), ExpectMessage("Save current changes?", wxYES),
                ExpectFileDialog(saved));
  EXPECT_EQ(ReadFile(saved), ".+0 Decade\r\n+0 Sixties\r\n+1 Seventies\r\n.end\r\n");
  EXPECT_EQ(dialog->GetTitle(), "Manage Categories - [internal DB]");
  EXPECT_TRUE(dialog->changed);  // the database's own mark came back
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), (std::vector<std::string>{"Mood", "Genre"}));
}

// Saving starts in the file's folder, whatever its name, and offers the file's name as it shows:
// GTK's name field holds text, so a name that is not UTF-8 becomes the name it shows as, and the
// file opened stays as it was.
TEST_F(CategoriesGuiTest, FilesInAFolderWhoseNameIsNotUtf8OpenAndSaveThere) {
  const std::string folder = dir.File("caf\xe9");
  const std::string file = CategoryFile(".Decade\r\n.end\r\n", "caf\xe9/c.zubcat");
  auto dialog = Open();
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(file));
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), std::vector<std::string>{"Decade"});
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Mood"));
  wxTEST_DIALOG(EXPECT_TRUE(dialog->SaveCategoryFile()), ExpectFileDialog(file, folder, "c.zubcat"));
  EXPECT_EQ(ReadFile(file), ".+0 Decade\r\n.+1 Mood\r\n.end\r\n");

  const std::string latin1 = CategoryFile(".Era\r\n.end\r\n", "caf\xe9/n\xe9.zubcat");
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(latin1));
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), std::vector<std::string>{"Era"});
  const std::string shown = "n\xc3\xa9.zubcat";
  wxTEST_DIALOG(EXPECT_TRUE(dialog->SaveCategoryFile()), ExpectFileDialog(folder + "/" + shown, folder, shown));
  EXPECT_EQ(ReadFile(folder + "/" + shown), ".+0 Era\r\n.end\r\n");
  EXPECT_EQ(ReadFile(latin1), ".Era\r\n.end\r\n");
}

// A category file saved over the file it was opened from goes through no link put in its place
// meanwhile: the box names the link and where it points, nothing is written, and the changes stay.
TEST_F(CategoriesGuiTest, ALinkPutInTheOpenedFilesPlaceIsNotWrittenThrough) {
  const std::string file = CategoryFile(".Decade\r\n.end\r\n");
  const std::string victim = dir.File("victim.conf");
  WriteFile(victim, "another user's file\n");
  auto dialog = Open();
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(file));
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Mood"));
  std::filesystem::rename(file, file + ".old");
  std::filesystem::create_symlink(victim, file);

  const wxString refusal = "The category file was not saved, and nothing was written:\n'" + wxString::FromUTF8(file) +
                           "' is now a symbolic link to '" + wxString::FromUTF8(victim) + "'";
  wxTEST_DIALOG(ClickButton(dialog.get(), wxID_OK), ExpectMessage("Save current changes?", wxYES),
                ExpectFileDialog(file, dir.Path(), "c.zubcat"), ExpectMessage(refusal, wxOK, "Error"));
  EXPECT_NE(dialog->GetReturnCode(), wxID_OK) << "the dialog stays";
  EXPECT_TRUE(dialog->changed);
  EXPECT_EQ(ReadFile(victim), "another user's file\n");
  EXPECT_EQ(std::filesystem::read_symlink(file), victim);
  EXPECT_EQ(ReadFile(file + ".old"), ".Decade\r\n.end\r\n");

  // A name picked apart from the opened file is the user's own choice.
  const std::string other = dir.File("other.zubcat");
  wxTEST_DIALOG(EXPECT_TRUE(dialog->SaveCategoryFile()), ExpectFileDialog(other, dir.Path(), "c.zubcat"));
  EXPECT_EQ(ReadFile(other), ".+0 Decade\r\n.+1 Mood\r\n.end\r\n");
}

// Save File under a name typed into GTK's chooser, in a folder others may write: a link on the way
// (at the name, whose file GTK offers to replace, or a folder of it) is written through only when
// it is the user's own. Another user's writes nothing: the box names it and where it points, and
// the edits stay in the dialog.
struct TypedNameLink {
  const char* name;
  const char* link;   // in the shared folder: the name's own link, or a folder's
  const char* typed;  // into the chooser, in the shared folder
  bool byAnotherUser;
};

class TypedNameLinkTest : public CategoriesGuiTest, public ::testing::WithParamInterface<TypedNameLink> {};

TEST_P(TypedNameLinkTest, IsWrittenThroughOnlyWhenTheUsersOwn) {
  const TypedNameLink& c = GetParam();
  if (c.byAnotherUser && geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string shared = SharedFolder();
  const std::string folder = dir.File("private");
  const std::string victim = folder + "/new.zubcat";
  WriteFile(victim, "root secret", 0600);
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  const std::string link = shared + "/" + c.link;
  const std::string target = c.link == std::string("sub") ? folder : victim;
  MakeLink(target, link, c.byAnotherUser);
  const ScopedCurrentFolder here(shared);  // where the chooser starts
  auto dialog = Open();
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Decade"));

  if (!c.byAnotherUser) {
    wxTEST_DIALOG(EXPECT_TRUE(dialog->SaveCategoryFile()), TypeIntoFileDialog(c.typed));
    EXPECT_EQ(ReadFile(victim), ".+0 Genre\r\n+0 Rock\r\n+1 Pop\r\n+2 Jazz\r\n.+1 Mood\r\n+0 Calm\r\n+1 "
                                "Wild\r\n.+2 Decade\r\n.end\r\n");
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    return;
  }
  wxTEST_DIALOG(EXPECT_FALSE(dialog->SaveCategoryFile()), TypeIntoFileDialog(c.typed),
                ExpectMessage("The category file was not saved, and nothing was written:\n'" +
                                  wxString::FromUTF8(link) + "' is a symbolic link to '" +
                                  wxString::FromUTF8(target) + "'",
                              wxOK, "Error"));
  EXPECT_EQ(ReadFile(victim), "root secret");
  EXPECT_EQ(FileMode(victim), 0600u);
  EXPECT_EQ(std::filesystem::read_symlink(link), target);
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), (std::vector<std::string>{"Genre", "Mood", "Decade"}));
  EXPECT_TRUE(dialog->changed);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zubsave-"), std::string::npos) << "left behind";
}

INSTANTIATE_TEST_SUITE_P(Links, TypedNameLinkTest,
                         ::testing::Values(TypedNameLink{"AnotherUsersAtTheName", "new.zubcat", "new.zubcat", true},
                                           TypedNameLink{"AnotherUsersFolder", "sub", "sub/new.zubcat", true},
                                           TypedNameLink{"UsersOwnAtTheName", "new.zubcat", "new.zubcat", false}),
                         [](const ::testing::TestParamInfo<TypedNameLink>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CategoriesGuiTest, OkAsksForAFilesChangesAndTheCloseBoxAndEscapeDoNot) {
  const std::string file = CategoryFile(".Decade\n.end\n");
  for (int way = 0; way < 3; ++way) {
    auto dialog = Open();
    wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE),
                  ExpectFileDialog(file));
    wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Mood"));
    EXPECT_TRUE(dialog->changed);
    if (way == 0) {
      wxTEST_DIALOG(ClickButton(dialog.get(), wxID_OK), ExpectMessage("Save current changes?", wxCANCEL));
      EXPECT_TRUE(dialog->changed);  // still open, still changed
      wxTEST_DIALOG(ClickButton(dialog.get(), wxID_OK), ExpectMessage("Save current changes?", wxNO));
    } else if (way == 1) {
      dialog->Close();  // no question (an unexpected box fails the test)
    } else {
      wxKeyEvent escape(wxEVT_CHAR_HOOK);
      escape.m_keyCode = WXK_ESCAPE;
      escape.SetEventObject(dialog.get());
      dialog->GetEventHandler()->ProcessEvent(escape);
    }
    // The main window learns the database's own mark, and the file is as it was.
    EXPECT_FALSE(dialog->changed) << way;
    EXPECT_EQ(ReadFile(file), ".Decade\n.end\n");
  }
}

// Open File leaves a category file's unsaved changes only after the question that OK and Edit DB
// ask: Cancel keeps the file open as it is, Yes saves it and then opens, No opens without saving.
TEST_F(CategoriesGuiTest, OpenFileAsksBeforeItLeavesAFilesChanges) {
  const std::string before = ".Decade\r\n.end\r\n";
  const std::string other = CategoryFile(".Era\r\n.end\r\n", "other.zubcat");
  const std::string file = dir.File("c.zubcat");
  auto title = [](const std::string& path) {
    return "Manage Categories - [" + wxString::FromUTF8(path) + "]";
  };
  auto ask = [](int answer) { return ExpectMessage("Save current changes?", answer, "Note"); };
  const struct {
    const char* answer;
    std::function<void(CManageCategories*)> openFile;
    std::string fileAfter;  // the bytes of the file that was open
    std::vector<std::string> shown;
    std::string shownFile;
  } cases[] = {
      {"Cancel",
       [&](CManageCategories* d) {
         // No file dialog follows (an unexpected one fails).
         wxTEST_DIALOG(ClickButton(d, ID_CATEGORY_OPEN_FILE), ask(wxCANCEL));
       },
       before, {"Decade", "Mood"}, file},
      {"No",
       [&](CManageCategories* d) {
         wxTEST_DIALOG(ClickButton(d, ID_CATEGORY_OPEN_FILE), ask(wxNO), ExpectFileDialog(other));
       },
       before, {"Era"}, other},
      {"Yes",
       [&](CManageCategories* d) {
         // Save File offers the open file.
         wxTEST_DIALOG(ClickButton(d, ID_CATEGORY_OPEN_FILE), ask(wxYES),
                       ExpectFileDialog(file, dir.Path(), "c.zubcat"), ExpectFileDialog(other));
       },
       ".+0 Decade\r\n.+1 Mood\r\n.end\r\n", {"Era"}, other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CategoryFile(before);
    auto dialog = Open();
    wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(file));
    wxTEST_DIALOG(ClickButton(dialog.get(), ID_MAIN_NEW), Name("Mood"));
    c.openFile(dialog.get());
    EXPECT_EQ(ReadFile(file), c.fileAfter);
    EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), c.shown);
    EXPECT_EQ(dialog->GetTitle(), title(c.shownFile));
    EXPECT_EQ(dialog->changed, c.shownFile == file) << "the changes are still to be saved";
    EXPECT_EQ(ReadFile(other), ".Era\r\n.end\r\n");
  }
}

TEST_F(CategoriesGuiTest, UnreadableAndUnwritableFilesAreReported) {
  const std::string bad = CategoryFile("Rock\n.Genre\n");
  auto dialog = Open();
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(bad),
                ExpectMessage("A sub category comes before the first main category.", wxOK, "Error"),
                ExpectMessage("The category file could not be read.", wxOK, "Error"));
  EXPECT_EQ(dialog->workingSet, frame->database.get());
  EXPECT_EQ(dialog->GetTitle(), "Manage Categories - [internal DB]");

  // The folder goes away after the choice.
  std::filesystem::create_directories(dir.File("gone"));
  const std::string unwritable = dir.File("gone/c.zubcat");
  wxTEST_DIALOG(EXPECT_FALSE(dialog->SaveCategoryFile()),
                ExpectFileDialog(unwritable, [this] { std::filesystem::remove_all(dir.File("gone")); }),
                ExpectMessage("Could not open or create the file", wxOK, "Error"),
                ExpectMessage("The category file could not be written.", wxOK, "Error"));
}

TEST_F(CategoriesGuiTest, WithoutADatabaseAFileCanStillBeEdited) {
  frame->CloseDatabase();
  const std::string file = CategoryFile(".Decade\n.end\n");
  auto dialog = Open();
  EXPECT_EQ(dialog->GetTitle(), "Manage Categories");
  EXPECT_EQ(ListOf(dialog.get(), ID_CATEGORY_MAIN_LIST)->GetItemCount(), 0);
  ClickButton(dialog.get(), ID_MAIN_NEW);  // nothing to edit: no dialog
  wxTEST_DIALOG(ClickButton(dialog.get(), ID_CATEGORY_OPEN_FILE), ExpectFileDialog(file));
  EXPECT_EQ(Rows(dialog.get(), ID_CATEGORY_MAIN_LIST), std::vector<std::string>{"Decade"});
  EXPECT_FALSE(dialog->FindWindow(ID_CATEGORY_EDIT_DB)->IsEnabled());
}

TEST_F(CategoriesGuiTest, MoveDialogClearsTheSubChoiceWithANewMainChoice) {
  CMoveCategory dialog(frame, wxID_ANY, "Move Category", frame->database.get());
  auto* empty = new Cmp3MainCategory("Empty", 7);
  frame->database->mainCategories.Add(empty);
  EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
  SelectRow(&dialog, ID_CATEGORY_MAIN_LIST, 0);
  SelectRow(&dialog, ID_CATEGORY_SUB_LIST, 1);
  EXPECT_EQ(dialog.selectedSub, 1);
  SelectRow(&dialog, ID_CATEGORY_MAIN_LIST, 1);
  EXPECT_EQ(dialog.selectedSub, -1);
  EXPECT_EQ(Rows(&dialog, ID_CATEGORY_SUB_LIST), (std::vector<std::string>{"Calm", "Wild"}));
  EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());  // stays enabled; the caller checks the rows
}

}  // namespace
}  // namespace zubtest
