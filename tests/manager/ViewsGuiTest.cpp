// The two views, their sort modes and wildcards, the selection and the path label.
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

class ViewsGuiTest : public ManagerGuiTest {
protected:
  void SetUp() override {
    path = MakeDatabase({{"b.mp3", 2, {{0, 1}}, 0},
                         {"A.mp3", 0, {}, 0},
                         {"c.ogg", 5, {{0, 2}}, 0},
                         {"a.mp3", 3, {}, 0},
                         {"D.wav", 1, {{1, 1}}, 0}});
    StartWith(path);
    database = frame->database.get();
    ASSERT_NE(database, nullptr);
  }
  // File order as the scan found the files.
  std::vector<std::string> DatabaseOrder(bool taggedOnly) const {
    std::vector<std::string> names;
    for (int i = 0; i < database->files->GetCount(); ++i) {
      const Cmp3Tag* tag = database->files->GetAt(i)->tag;
      if (!taggedOnly || tag->IsTagged()) names.push_back(tag->name);
    }
    return names;
  }
  std::string path;
  mp3DataBase* database = nullptr;
};

TEST_F(ViewsGuiTest, SortModesOfTheFileView) {
  SendMenu(frame, ID_MENU_SORT_ALPHABETIC);
  Idle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A.mp3", "a.mp3", "b.mp3", "c.ogg", "D.wav"}));
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_MENU_SORT_ALPHABETIC));
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(ID_MENU_SORT_STATUS));

  SendMenu(frame, ID_MENU_SORT_FILES);
  Idle();
  EXPECT_EQ(RowNames(), DatabaseOrder(false));

  SendMenu(frame, ID_MENU_SORT_STATUS);
  Idle();
  std::vector<std::string> expected = DatabaseOrder(true);
  for (const std::string& name : DatabaseOrder(false))
    if (!FindTag(*database, name)->IsTagged()) expected.push_back(name);
  EXPECT_EQ(RowNames(), expected);
}

TEST_F(ViewsGuiTest, FilterViewHidesUntaggedFilesAndSortsOnItsOwn) {
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  Idle();
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_MENU_FILTER_VIEW));
  EXPECT_TRUE(frame->GetToolBar()->GetToolState(ID_MENU_FILTER_VIEW));
  EXPECT_FALSE(frame->GetToolBar()->GetToolState(ID_MENU_FILE_VIEW));
  EXPECT_TRUE(Presets()->IsEnabled());
  EXPECT_TRUE(List()->HasFlag(wxLC_SINGLE_SEL));
  // Its own sort mode (alphabetic by default), status sort is database order here.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b.mp3", "c.ogg", "D.wav"}));
  SendMenu(frame, ID_MENU_SORT_STATUS);
  Idle();
  EXPECT_EQ(RowNames(), DatabaseOrder(true));
  EXPECT_EQ(frame->fileViewSort, SORT_STATUS);
  EXPECT_EQ(Status(), "  3 files (0.00 MB) in filter view of 5 total   [3 tagged (60%) / 2 untagged]");
}

TEST_F(ViewsGuiTest, EachViewKeepsItsOwnWildcard) {
  TypeWildcard("*.mp3");
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 3);
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  EXPECT_EQ(Wildcard()->GetValue(), "*");
  TypeWildcard("?.ogg");
  Idle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"c.ogg"}));
  EXPECT_EQ(database->currentFilter->name, "?.ogg");
  EXPECT_FALSE(frame->modified);  // editing the filter never modifies

  SendMenu(frame, ID_MENU_FILE_VIEW);
  EXPECT_EQ(Wildcard()->GetValue(), "*.mp3");
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 3);
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  EXPECT_EQ(Wildcard()->GetValue(), "?.ogg");

  // Both wildcards are stored at close and come back at the next start.
  frame->Close();
  ASSERT_TRUE(FrameGone());
  wxTheApp->ProcessIdle();
  StartWith(path);
  EXPECT_TRUE(frame->filterView);
  EXPECT_EQ(Wildcard()->GetValue(), "?.ogg");
  SendMenu(frame, ID_MENU_FILE_VIEW);
  EXPECT_EQ(Wildcard()->GetValue(), "*.mp3");
}

TEST_F(ViewsGuiTest, SelectionDrivesThePathLabel) {
  auto label = [this] { return frame->FindWindow(ID_PATH_LABEL)->GetLabel(); };
  Select("c.ogg");
  Idle();
  EXPECT_EQ(label(), wxString::FromUTF8(dir.File("music/c.ogg")));
  Select("a.mp3");
  Idle();
  // Several rows: the row of the last selection event.
  EXPECT_EQ(frame->selectedRows.GetCount(), 2);
  EXPECT_EQ(label(), wxString::FromUTF8(dir.File("music/a.mp3")));
  Select("a.mp3", false);
  Idle();
  EXPECT_EQ(frame->selectedRows.GetCount(), 1);
  EXPECT_EQ(label(), wxString::FromUTF8(dir.File("music/c.ogg")));

  SendMenu(frame, ID_MENU_SELECT_ALL);
  EXPECT_EQ(frame->selectedRows.GetCount(), 5);

  // The filter view follows only the last selection; selectedRows stays untouched.
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  Idle();
  Select("b.mp3");
  Idle();
  EXPECT_EQ(frame->selectedRows.GetCount(), 0);
  EXPECT_EQ(frame->lastSelectedRow, RowOf("b.mp3"));
  EXPECT_EQ(label(), wxString::FromUTF8(dir.File("music/b.mp3")));
}

// The label beside the list shows a path in the width the window gives it, at the default
// size and after a resize, and never pushes the list out of the window.
TEST_F(ManagerGuiTest, ThePathLabelStaysBesideTheListWithinTheWindow) {
  MakeDatabase({{"01 - The First Song Of The Album.mp3", 1, {{0, 1}}, 0}}, "long.zubdb",
               "music/Some Artist With A Long Name/An Album With An Even Longer Title");
  StartWith(dir.File("long.zubdb"));
  wxWindow* label = frame->FindWindow(ID_PATH_LABEL);
  for (const wxSize size : {wxSize(800, 600), wxSize(1200, 700), wxSize(800, 600)}) {
    frame->SetClientSize(size);
    frame->SendSizeEvent();
    Select("01 - The First Song Of The Album.mp3");
    Idle();
    ASSERT_TRUE(label->GetLabel().EndsWith("/01 - The First Song Of The Album.mp3"));
    const wxRect shown = label->GetRect();
    const wxRect list = List()->GetRect();
    const int right = frame->panel->GetClientSize().x;
    EXPECT_LE(shown.GetRight(), right) << size.x;
    EXPECT_LE(list.GetRight(), right) << size.x;
    // The label's cell has a border of 5 inside the column the list fills.
    EXPECT_GE(shown.GetWidth(), list.GetWidth() - 10) << "the label takes the width beside the list";
  }
}

// Ctrl+I reaches Filter View while the file list has the focus, where tagging leaves it (the
// list would take Ctrl+I for Tab).
TEST_F(ViewsGuiTest, FilterViewKeyWorksWhileTheListHasTheFocus) {
  Select("b.mp3");
  List()->SetFocus();
  Idle();
  EXPECT_TRUE(PressKeys(frame, {"ctrl+i"}, [this] { return frame->filterView; }));
  EXPECT_TRUE(PressKeys(frame, {"ctrl+f"}, [this] { return !frame->filterView; }));
}

TEST_F(ViewsGuiTest, SelectionChangedWithoutRowEventsIsTakenFromTheList) {
  Select("c.ogg");
  Select("a.mp3");
  Idle();
  ASSERT_EQ(frame->selectedRows.GetCount(), 2);
  // Clearing everything at once (as a click into the empty list area does).
  List()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  Idle();
  EXPECT_EQ(frame->selectedRows.GetCount(), 0);
  List()->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Idle();
  EXPECT_EQ(frame->selectedRows.GetCount(), 5);
  ChooseRating(6);
  for (const char* name : {"b.mp3", "A.mp3", "c.ogg", "a.mp3", "D.wav"})
    EXPECT_EQ(FindTag(*database, name)->rating, 6) << name;
}

// A person selects several rows of the file view, switches to the filter view and clicks one
// row there: as in the file view, that row alone is selected, the path label shows it, and Play
// starts there. The list is rebuilt with the switch, and none of its rows may stay selected.
TEST_F(ManagerGuiTest, AClickInTheFilterViewSelectsTheRowAfterSeveralWereSelectedInTheFileView) {
  const std::vector<std::string> names{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3"};
  std::vector<FileEntry> entries;
  for (const std::string& name : names) entries.push_back({name, 1, {{0, 1}}, 0});
  StartWith(MakeDatabase(entries));
  for (const std::string& name : names) ASSERT_TRUE(MakeSong(dir.File("music/" + name)));
  ASSERT_TRUE(PlaceForThePointer());
  auto selected = [this] { return static_cast<long>(HighlightedRows().size()); };
  const long all = static_cast<long>(names.size());
  const struct {
    const char* way;
    std::function<bool()> selectMore;  // after a click on the first row
  } ways[] = {
      {"shift-click on the last row",
       [&] { return ClickAt(List(), RowPoint(all - 1, 40), {"shift"}, [&] { return selected() == all; }); }},
      {"shift+End", [&] { return PressKeys(frame, {"shift+End"}, [&] { return selected() == all; }); }},
      {"ctrl+A", [&] { return PressKeys(frame, {"ctrl+a"}, [&] { return selected() == all; }); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    SendMenu(frame, ID_MENU_FILE_VIEW);
    Idle();
    ASSERT_EQ(frame->GetRowCount(), all);
    ASSERT_TRUE(ClickAt(List(), RowPoint(0, 20), {}, [&] { return frame->lastSelectedRow == 0; }));
    ASSERT_TRUE(w.selectMore());
    Idle();
    EXPECT_EQ(frame->selectedRows.GetCount(), all);

    ASSERT_TRUE(PressKeys(frame, {"ctrl+i"}, [this] { return frame->filterView; }));
    Idle();
    ASSERT_EQ(frame->GetRowCount(), all);
    EXPECT_EQ(selected(), 0) << "the file view's selection came back in the filter view";
    const long row = RowOf("c.mp3");
    ASSERT_GT(row, 0);  // Play without a selection starts at row 0
    EXPECT_TRUE(ClickAt(List(), RowPoint(row, 60), {}, [&] { return frame->lastSelectedRow == row; }))
        << "the click selected nothing";
    Idle();
    EXPECT_EQ(HighlightedRows(), std::vector<long>{row});
    EXPECT_EQ(frame->FindWindow(ID_PATH_LABEL)->GetLabel(), wxString::FromUTF8(dir.File("music/c.mp3")));

    SendMenu(frame, ID_MENU_PLAY);
    EXPECT_EQ(frame->playingRow, row);
    EXPECT_EQ(frame->playingTitle, "c.mp3");
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("zubManager - " + dir.File("music/c.mp3")));
    SendMenu(frame, ID_MENU_STOP);
  }
}

// More than half the rows selected with the mouse, then the list is rebuilt (here by a new
// wildcard): the rebuilt list has no selection, and a rating chosen then tags nothing.
TEST_F(ViewsGuiTest, ARangeSelectedWithTheMouseDoesNotOutliveTheListItWasSelectedIn) {
  ASSERT_TRUE(PlaceForThePointer());
  const long last = frame->GetRowCount() - 1;
  ASSERT_TRUE(ClickAt(List(), RowPoint(0, 20), {}, [this] { return frame->lastSelectedRow == 0; }));
  ASSERT_TRUE(ClickAt(List(), RowPoint(last, 40), {"shift"},
                      [&] { return static_cast<long>(HighlightedRows().size()) == last + 1; }));
  TypeWildcard("*.mp3");
  Idle();
  ASSERT_EQ(frame->GetRowCount(), 3);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(HighlightedRows(), std::vector<long>{});
  EXPECT_EQ(frame->selectedRows.GetCount(), 0);
  ChooseRating(6);
  Idle();
  for (const char* name : {"b.mp3", "A.mp3", "a.mp3"}) EXPECT_NE(FindTag(*database, name)->rating, 6) << name;
}

TEST_F(ViewsGuiTest, CloseWithASelectionLeavesAnEmptyList) {
  SendMenu(frame, ID_MENU_SELECT_ALL);
  SendMenu(frame, ID_MENU_CLOSE);
  Idle();
  EXPECT_EQ(frame->database, nullptr);
  EXPECT_EQ(List()->GetItemCount(), 0);
  EXPECT_EQ(frame->selectedRows.GetCount(), 0);
  EXPECT_EQ(frame->lastSelectedRow, -1);
  EXPECT_EQ(frame->FindWindow(ID_PATH_LABEL)->GetLabel(), "");
  EXPECT_FALSE(Box(0, 0)->IsShown());
}

}  // namespace
}  // namespace zubtest
