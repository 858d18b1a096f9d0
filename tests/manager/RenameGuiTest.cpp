// The duplicates dialog of Re-Sync and the rename files dialog, driven as a user would, with
// their dialogs answered by expectations.
#include <wx/textctrl.h>

#include "gui/TextConvert.h"
#include "manager/CFileRename.h"
#include "manager/Dublettes.h"
#include "manager/CGroupRename.h"
#include "manager/CRename.h"
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

// Answers the name dialog with a name, after checking the name it offered.
ExpectDialog<CRename> AnswerRename(const std::string& offered, const std::string& answer,
                                   int code = wxID_OK) {
  return ExpectDialog<CRename>([=](CRename* dialog) {
    dialog->TransferDataToWindow();
    auto* text = static_cast<wxTextCtrl*>(dialog->FindWindow(ID_RENAME_NAME));
    EXPECT_EQ(text->GetValue(), ToWx(offered));
    text->SetValue(ToWx(answer));
    if (code == wxID_OK) dialog->TransferDataFromWindow();
    return code;
  });
}

ExpectDialog<CGroupRename> AnswerGroupRename(const std::string& pattern,
                                             const std::string& replacement) {
  return ExpectDialog<CGroupRename>([=](CGroupRename* dialog) {
    dialog->TransferDataToWindow();
    static_cast<wxTextCtrl*>(dialog->FindWindow(ID_PATTERN_TEXT))->SetValue(ToWx(pattern));
    static_cast<wxTextCtrl*>(dialog->FindWindow(ID_REPLACEMENT_TEXT))->SetValue(ToWx(replacement));
    dialog->TransferDataFromWindow();
    return wxID_OK;
  });
}

class RenameGuiTest : public ManagerGuiTest {
protected:
  static wxListCtrl* ListOf(wxDialog* dialog) {
    return static_cast<wxListCtrl*>(dialog->FindWindow(ID_FILES_LIST));
  }
  static std::vector<std::string> Rows(FileListDialog* dialog) { return dialog->Paths(); }
  static void SelectRows(FileListDialog* dialog, const std::vector<long>& rows) {
    wxListCtrl* list = ListOf(dialog);
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // Row by row: the list's selected-row count is not kept up to date when rows are deleted.
  static std::vector<long> SelectedRows(wxDialog* dialog) {
    std::vector<long> rows;
    wxListCtrl* list = ListOf(dialog);
    for (long r = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = list->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      rows.push_back(r);
    return rows;
  }
  std::string Music(const std::string& name) const { return dir.File("music/" + name); }
};

TEST_F(RenameGuiTest, ReSyncWithDuplicateNamesOpensTheDialogUntilTheNamesAreUnique) {
  const std::string path = MakeDatabase({{"a.mp3", 2, {{0, 1}}, 0}, {"b.mp3", 0, {}, 0}});
  StartWith(path);
  MakeMusic({"a.mp3", "b.mp3"}, "music/x");
  MakeMusic({"a.mp3"}, "music/y");
  auto resolve = [this](Dublettes* dialog) {
    // Each name's later copy, then the file that kept the tag, as the scan met them.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{Music("x/a.mp3"), Music("a.mp3"),
                                                      Music("x/b.mp3"), Music("b.mp3"),
                                                      Music("y/a.mp3")}));
    // Play hands the row to the main window without moving its list on.
    SelectRows(dialog, {0});
    ClickButton(dialog, ID_FILES_PLAY);
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("zubManager - " + Music("x/a.mp3")));
    EXPECT_TRUE(frame->skipNextEnd);
    ClickButton(dialog, ID_FILES_STOP);
    EXPECT_EQ(frame->GetTitle(), "zubManager");

    SelectRows(dialog, {0, 2});
    ClickButton(dialog, ID_FILES_RENAME);  // two rows: only the message
    SelectRows(dialog, {0});
    ClickButton(dialog, ID_FILES_RENAME);  // renamed to x-a.mp3
    EXPECT_EQ(frame->database->duplicates.GetCount(), 4);
    SelectRows(dialog, {1, 3});
    ClickButton(dialog, ID_FILES_DELETE);  // x/b.mp3 and y/a.mp3
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{Music("a.mp3"), Music("b.mp3")}));
    EXPECT_EQ(frame->database->duplicates.GetCount(), 2);
    ClickButton(dialog, ID_FILES_TERMINATE);  // answered No: the dialog stays
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC),
                ExpectMessage("Two or more files have identical file names.", wxOK, "Error"),
                ExpectDialog<Dublettes>(resolve),
                ExpectMessage("You can only rename a single selected file, or use Group Rename.",
                              wxOK),
                AnswerRename("a.mp3", "x-a.mp3"),
                ExpectMessage("This will delete the selected FILE(s)!", wxYES, "WARNING"),
                ExpectMessage("This will terminate the whole application", wxNO, "WARNING"));
  // Done scanned again and found the names unique: no second dialog.
  EXPECT_EQ(frame->duplicatesRuns, 1);
  EXPECT_EQ(frame->database->duplicates.GetCount(), 0);
  EXPECT_TRUE(fs::exists(Music("x/x-a.mp3")));
  EXPECT_FALSE(fs::exists(Music("x/b.mp3")));
  EXPECT_FALSE(fs::exists(Music("y/a.mp3")));
  EXPECT_EQ(FindTag(*frame->database, "a.mp3")->rating, 2);
  EXPECT_NE(FindTag(*frame->database, "x-a.mp3"), nullptr);
}

TEST_F(RenameGuiTest, AGroupRenameStopsAtAFileItCannotRenameAndKeepsTheRest) {
  const std::string path = MakeDatabase({{"t1.mp3", 0, {}, 0}, {"t2.mp3", 0, {}, 0},
                                         {"t3.mp3", 0, {}, 0}, {"t4.mp3", 0, {}, 0},
                                         {"t5.mp3", 0, {}, 0}});
  StartWith(path);
  MakeMusic({"t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3", "t5.mp3", "x3.mp3"}, "music/d");
  const std::vector<std::string> copies = {Music("d/t1.mp3"), Music("d/t2.mp3"), Music("d/t3.mp3"),
                                           Music("d/t4.mp3"), Music("d/t5.mp3")};
  auto groupRename = [&](Dublettes* dialog) {
    // Rows 0, 2, 4, 6, 8: the copies in d, each before the file that kept the tag.
    EXPECT_EQ(Rows(dialog)[2], copies[1]);
    SelectRows(dialog, {0, 2, 4, 6, 8});
    ClickButton(dialog, ID_FILES_GROUP_RENAME);
    std::vector<std::string> left = Rows(dialog);
    EXPECT_EQ(left.size(), 8u);
    EXPECT_EQ(std::count(left.begin(), left.end(), copies[0]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), copies[1]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), copies[2]), 1);
    EXPECT_EQ(frame->database->duplicates.GetCount(), 8);
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  auto deleteCopies = [&](Dublettes* dialog) {
    EXPECT_EQ(Rows(dialog).size(), 6u);  // scanned again: t3, t4 and t5 twice
    SelectRows(dialog, {0, 2, 4});
    ClickButton(dialog, ID_FILES_DELETE);
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC), ExpectMessage("identical file names", wxOK),
                ExpectDialog<Dublettes>(groupRename), AnswerGroupRename("t", "x"),
                ExpectMessage("A file named 'x3.mp3' exists already.", wxOK, "Error"),
                ExpectMessage("identical file names", wxOK), ExpectDialog<Dublettes>(deleteCopies),
                ExpectMessage("This will delete the selected FILE(s)!", wxYES, "WARNING"));
  EXPECT_EQ(frame->duplicatesRuns, 2);
  EXPECT_TRUE(fs::exists(Music("d/x1.mp3")));
  EXPECT_TRUE(fs::exists(Music("d/x2.mp3")));
  EXPECT_EQ(ReadFile(Music("d/x3.mp3")), "x3.mp3");  // never replaced
  for (size_t i = 2; i < copies.size(); ++i) EXPECT_FALSE(fs::exists(copies[i]));
  EXPECT_EQ(frame->database->duplicates.GetCount(), 0);
}

TEST_F(RenameGuiTest, RenameFilesListsFoldersAndRenamesOnlyToNewNames) {
  StartWith(MakeDatabase({{"a.mp3", 0, {}, 0}}));
  const std::string top = dir.File("tree");
  for (const char* f : {"Track1.mp3", "Track2.mp3", "Other.mp3", "sub/c.ogg", ".hidden.mp3"})
    WriteFile(top + "/" + f, f);
  auto work = [&](CFileRename* dialog) {
    ClickButton(dialog, ID_FILES_ADD_DIRECTORY);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{top + "/Other.mp3", top + "/Track1.mp3",
                                                      top + "/Track2.mp3", top + "/sub/c.ogg"}));
    EXPECT_EQ(dialog->lastDirectory, top);
    EXPECT_EQ(frame->chooserMessages, std::vector<wxString>{"Add a directory"});

    SelectRows(dialog, {1});
    ClickButton(dialog, ID_FILES_RENAME);  // onto an existing name: refused
    ClickButton(dialog, ID_FILES_RENAME);  // a name with a slash: refused
    EXPECT_EQ(Rows(dialog).size(), 4u);
    SelectRows(dialog, {0, 1, 2});
    ClickButton(dialog, ID_FILES_GROUP_RENAME);
    // Other.mp3 has no "Track": it stays, with its row; nothing stays selected.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{top + "/Other.mp3", top + "/sub/c.ogg"}));
    EXPECT_EQ(SelectedRows(dialog), std::vector<long>{});
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  frame->chooserAnswers = {top};
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RENAME_FILES), ExpectDialog<CFileRename>(work),
                AnswerRename("Track1.mp3", "Track2.mp3"),
                ExpectMessage("A file named 'Track2.mp3' exists already.", wxOK, "Error"),
                AnswerRename("Track1.mp3", "../Track1.mp3"),
                ExpectMessage("can not be given to a file", wxOK, "Error"),
                AnswerGroupRename("Track", "Artist - Track"));
  EXPECT_EQ(ReadFile(top + "/Artist - Track1.mp3"), "Track1.mp3");
  EXPECT_EQ(ReadFile(top + "/Artist - Track2.mp3"), "Track2.mp3");
  EXPECT_EQ(ReadFile(top + "/Other.mp3"), "Other.mp3");
  EXPECT_FALSE(fs::exists(dir.File("Track1.mp3")));
}

TEST_F(RenameGuiTest, RenameFilesListsAFolderWhoseNameIsNotUtf8) {
  StartWith(MakeDatabase({{"a.mp3", 0, {}, 0}}));
  const std::string top = dir.File("caf\xe9");
  WriteFile(top + "/x.mp3", "x");
  frame->realChooser = true;
  auto work = [&](CFileRename* dialog) {
    wxTEST_DIALOG(ClickButton(dialog, ID_FILES_ADD_DIRECTORY), ExpectDirDialog(top));
    EXPECT_EQ(Rows(dialog), std::vector<std::string>{top + "/x.mp3"});
    // The next choice starts in the folder picked.
    wxTEST_DIALOG(ClickButton(dialog, ID_FILES_ADD_DIRECTORY), ExpectDirDialog(top, top));
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{top + "/x.mp3", top + "/x.mp3"}));
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RENAME_FILES), ExpectDialog<CFileRename>(work));
}

TEST_F(RenameGuiTest, AfterARenameDeleteRemovesExactlyTheSelectedFiles) {
  StartWith(MakeDatabase({{"a.mp3", 0, {}, 0}}));
  const std::string top = dir.File("tree");
  for (const char* f : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) WriteFile(top + "/" + f, f);
  CFileRename dialog(frame, wxID_ANY, "Rename Files");
  dialog.ListDirectory(top);
  dialog.ListDirectory(top);  // a folder added twice is listed twice
  ASSERT_EQ(dialog.rowCount, 8);
  SelectRows(&dialog, {1});
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_RENAME), AnswerRename("b.mp3", "e.mp3"));
  EXPECT_EQ(Rows(&dialog)[1], top + "/c.mp3");
  // The user now picks d only; the row of b, renamed away, must not count as selected.
  ListOf(&dialog)->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_DELETE),
                ExpectMessage("This will delete the selected FILE(s)!", wxYES, "WARNING"));
  EXPECT_FALSE(fs::exists(top + "/d.mp3"));
  for (const char* kept : {"a.mp3", "c.mp3", "e.mp3"}) EXPECT_TRUE(fs::exists(top + "/" + kept)) << kept;
  EXPECT_EQ(Rows(&dialog).size(), 6u);

  // The file of a row is gone already: the error names it and the batch stops there.
  SelectRows(&dialog, {2, 3});  // the second listing's a.mp3 and b.mp3
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_DELETE),
                ExpectMessage("This will delete the selected FILE(s)!", wxYES, "WARNING"),
                ExpectMessage("Could not delete the file '" + wxString::FromUTF8(top) + "/b.mp3'",
                              wxOK, "Error"));
  EXPECT_FALSE(fs::exists(top + "/a.mp3"));
  EXPECT_EQ(Rows(&dialog).size(), 5u);
}

// A name in Latin-1 shows as the same name in UTF-8: OK without an edit must not turn it into that
// other name, which the next Re-Sync would take for a new file and the tag's own file for gone.
TEST_F(RenameGuiTest, ANameThatIsNotUtf8KeepsItsBytesUnlessTheUserChangesIt) {
  const std::string latin1 = "caf\xe9.mp3";
  const std::string shown = "caf\xc3\xa9.mp3";  // as the dialogs show it, and as the user types it
  StartWith(MakeDatabase({{latin1, 3, {{0, 1}}, 0}, {"b.mp3", 0, {}, 0}}));
  MakeMusic({latin1}, "music/x");
  auto resolve = [&](Dublettes* dialog) {
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{Music("x/" + latin1), Music(latin1)}));
    SelectRows(dialog, {1});
    ClickButton(dialog, ID_FILES_RENAME);        // OK as offered
    ClickButton(dialog, ID_FILES_GROUP_RENAME);  // OK as offered
    EXPECT_EQ(Rows(dialog).size(), 2u);
    SelectRows(dialog, {0});
    ClickButton(dialog, ID_FILES_RENAME);  // an edit: only what was typed is new
    EXPECT_EQ(Rows(dialog), std::vector<std::string>{Music(latin1)});
    ClickButton(dialog, ID_FILES_DONE);
    return dialog->GetReturnCode();
  };
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_RESYNC), ExpectMessage("identical file names", wxOK, "Error"),
                ExpectDialog<Dublettes>(resolve), AnswerRename(latin1, shown), AnswerGroupRename(shown, shown),
                AnswerRename(latin1, "caf\xc3\xa9 (2).mp3"));
  // Scanned again: no duplicate, and the tag still has its file (no unassigned tag was offered).
  EXPECT_EQ(frame->duplicatesRuns, 1);
  EXPECT_EQ(FindTag(*frame->database, latin1)->rating, 3);
  EXPECT_TRUE(fs::exists(Music(latin1)));
  EXPECT_TRUE(fs::exists(Music("x/caf\xe9 (2).mp3")));
  EXPECT_FALSE(fs::exists(Music(shown)));

  // Rename Files alike.
  const std::string top = dir.File("tree");
  WriteFile(top + "/Track1 " + latin1, "1");
  CFileRename files(frame, wxID_ANY, "Rename Files");
  files.ListDirectory(top);
  SelectRows(&files, {0});
  wxTEST_DIALOG(ClickButton(&files, ID_FILES_RENAME), AnswerRename("Track1 " + latin1, "Track1 " + shown));
  wxTEST_DIALOG(ClickButton(&files, ID_FILES_GROUP_RENAME), AnswerGroupRename("Track1 " + shown, "Track1 " + shown));
  EXPECT_EQ(Rows(&files), std::vector<std::string>{top + "/Track1 " + latin1});
  SelectRows(&files, {0});
  wxTEST_DIALOG(ClickButton(&files, ID_FILES_GROUP_RENAME), AnswerGroupRename("Track", "Artist - Track"));
  EXPECT_EQ(ReadFile(top + "/Artist - Track1 " + latin1), "1");
}

TEST_F(RenameGuiTest, CancelledOrEmptyAnswersChangeNothing) {
  StartWith(MakeDatabase({{"a.mp3", 0, {}, 0}}));
  CGroupRename group(frame, wxID_ANY, "Rename Group of Files", "p", "r");
  group.TransferDataToWindow();
  EXPECT_EQ(static_cast<wxTextCtrl*>(group.FindWindow(ID_PATTERN_TEXT))->GetValue(), "p");
  EXPECT_EQ(static_cast<wxTextCtrl*>(group.FindWindow(ID_REPLACEMENT_TEXT))->GetValue(), "r");

  const std::string top = dir.File("tree");
  WriteFile(top + "/a.mp3", "a");
  CFileRename dialog(frame, wxID_ANY, "Rename Files");
  dialog.ListDirectory(top);
  SelectRows(&dialog, {0});
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_RENAME), AnswerRename("a.mp3", "b.mp3", wxID_CANCEL));
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_RENAME), AnswerRename("a.mp3", ""));
  wxTEST_DIALOG(ClickButton(&dialog, ID_FILES_GROUP_RENAME), AnswerGroupRename("a", ""));
  EXPECT_TRUE(fs::exists(top + "/a.mp3"));
  EXPECT_EQ(Rows(&dialog).size(), 1u);
}

}  // namespace
}  // namespace zubtest
