// The search directories dialog on its own.
#include <wx/listbox.h>

#include "gui/TextConvert.h"
#include "manager/ManagePaths.h"
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

// Tests the search-directories dialog against a frame whose database starts with one stored path,
// kept in `original`. Each test builds the dialog, drives it through its add, remove, OK and
// close-box buttons, then checks the list box, the OK and remove states and the database's stored
// paths. Folder picks come from the frame's scripted chooser answers, or from the real directory
// dialog once `realChooser` is set.
class DialogsGuiTest : public ManagerGuiTest {
protected:
  void SetUp() override {
    // A one-file database gives the dialog exactly one starting line, and `original` lets later
    // checks show whether the stored list changed.
    StartWith(MakeDatabase({{"a.mp3", 1, {{0, 1}}, 0}}));
    original = *frame->database->searchPaths->GetAt(0);
  }
  wxListBox* Lines(ManagePaths& dialog) {
    // FindWindow returns a plain wxWindow, so the cast relies on the control with this ID being a
    // list box.
    return static_cast<wxListBox*>(dialog.FindWindow(ID_PATH_LISTBOX));
  }
  std::string original;
};

TEST_F(DialogsGuiTest, RemovingTheLastLineDisablesOkAndTheCloseBoxRefuses) {
  ManagePaths dialog(frame, wxID_ANY, "Manage Search Directories For Media Files");
  EXPECT_EQ(Lines(dialog)->GetCount(), 1u);
  EXPECT_TRUE(dialog.FindWindow(ID_PATH_REMOVE)->IsEnabled());
  Lines(dialog)->SetSelection(0);
  ClickButton(&dialog, ID_PATH_REMOVE);
  EXPECT_EQ(Lines(dialog)->GetCount(), 0u);
  EXPECT_EQ(dialog.pathList.GetCount(), 0);
  EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
  EXPECT_FALSE(dialog.FindWindow(ID_PATH_REMOVE)->IsEnabled());
  // wxTEST_DIALOG answers the error box that closing with an empty list raises; the store below
  // stays untouched.
  wxTEST_DIALOG(dialog.Close(),
                ExpectMessage("You must add at least one search path", wxOK, "Error"));
  EXPECT_EQ(*frame->database->searchPaths->GetAt(0), original);
}

TEST_F(DialogsGuiTest, OkStoresTheSortedListAndTheCloseBoxDoesNot) {
  const std::string b = MakeMusic({}, "b");
  const std::string a = MakeMusic({}, "a");
  {
    ManagePaths dialog(frame, wxID_ANY, "Manage Search Directories For Media Files");
    // Each add click takes the next answer in order.
    frame->chooserAnswers = {b, a};
    ClickButton(&dialog, ID_PATH_ADD);
    ClickButton(&dialog, ID_PATH_ADD);
    dialog.Close();  // the close box: ends, stores nothing
    // The close box and OK both end with code 1, so only the stored count shows that nothing was
    // kept.
    EXPECT_EQ(dialog.GetReturnCode(), 1);
    EXPECT_EQ(frame->database->searchPaths->GetCount(), 1);
  }
  ManagePaths dialog(frame, wxID_ANY, "Manage Search Directories For Media Files");
  // The first dialog's second chooser opened at b, the folder picked just before it.
  EXPECT_EQ(frame->chooserStarts.back(), b);
  // The empty answer is a cancelled chooser.
  frame->chooserAnswers = {b, "", a};
  ClickButton(&dialog, ID_PATH_ADD);
  ClickButton(&dialog, ID_PATH_ADD);  // chooser cancelled: nothing happens
  ClickButton(&dialog, ID_PATH_ADD);
  // A new dialog starts from the chooser's default.
  EXPECT_EQ(frame->chooserStarts[frame->chooserStarts.size() - 3], "");
  ClickButton(&dialog, wxID_OK);
  EXPECT_EQ(dialog.GetReturnCode(), 1);
  const SortedPtrArray<std::string>& paths = *frame->database->searchPaths;
  ASSERT_EQ(paths.GetCount(), 3);
  EXPECT_EQ(*paths.GetAt(0), a);
  EXPECT_EQ(*paths.GetAt(1), b);
  // The stored list comes out sorted: a, b, then the original path.
  EXPECT_EQ(*paths.GetAt(2), original);
  EXPECT_FALSE(frame->modified);  // the caller decides; the menu command marks nothing
}

// Picked in the real chooser: the line shows the name, the database gets its bytes, the next
// chooser starts there, and the line can go again.
TEST_F(DialogsGuiTest, AFolderWhoseNameIsNotUtf8IsAddedAsPickedAndRemovedAgain) {
  const std::string latin1 = MakeMusic({"b.mp3"}, "caf\xe9");
  const std::string other = MakeMusic({"c.mp3"}, "other");
  frame->realChooser = true;
  {
    ManagePaths dialog(frame, wxID_ANY, "Manage Search Directories For Media Files");
    // ExpectDirDialog picks the given folder in the real directory dialog, and its second argument
    // is the folder the dialog must open at.
    wxTEST_DIALOG(ClickButton(&dialog, ID_PATH_ADD), ExpectDirDialog(latin1));
    wxTEST_DIALOG(ClickButton(&dialog, ID_PATH_ADD), ExpectDirDialog(other, latin1));
    ASSERT_EQ(Lines(dialog)->GetCount(), 3u);
    EXPECT_NE(Lines(dialog)->FindString(ToWx(latin1)), wxNOT_FOUND);
    Lines(dialog)->SetSelection(Lines(dialog)->FindString(wxString::FromUTF8(other)));
    ClickButton(&dialog, ID_PATH_REMOVE);
    ClickButton(&dialog, wxID_OK);
  }
  const SortedPtrArray<std::string>& paths = *frame->database->searchPaths;
  ASSERT_EQ(paths.GetCount(), 2);
  EXPECT_EQ(*paths.GetAt(0), latin1);
  EXPECT_EQ(*paths.GetAt(1), original);
  // The resync scans the stored paths, so b.mp3 from the Latin-1 folder joins a.mp3.
  SendMenu(frame, ID_MENU_RESYNC);
  Idle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a.mp3", "b.mp3"}));

  ManagePaths dialog(frame, wxID_ANY, "Manage Search Directories For Media Files");
  // `paths` refers to the database's own array, so it shows what this second OK stores.
  Lines(dialog)->SetSelection(Lines(dialog)->FindString(ToWx(latin1)));
  ClickButton(&dialog, ID_PATH_REMOVE);
  ClickButton(&dialog, wxID_OK);
  ASSERT_EQ(paths.GetCount(), 1);
  EXPECT_EQ(*paths.GetAt(0), original);
}

}  // namespace
}  // namespace zubtest
