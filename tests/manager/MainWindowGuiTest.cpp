// The main window's layout, first start and close.
#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>

#include "manager/AppBitmaps.h"
#include "manager/MainLayout.h"
#include "manager/MyWaitMessage.h"
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

// StartEmpty opens the window with no database, so this checks only what exists before one is
// opened.
TEST_F(ManagerGuiTest, LayoutHasTheMenusToolsAndControls) {
  StartEmpty();
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "View");
  EXPECT_EQ(bar->GetMenuLabel(2), "&Player");
  EXPECT_EQ(bar->GetMenuLabel(3), "Help");
  EXPECT_EQ(bar->FindItem(ID_MENU_OPEN)->GetItemLabel(), "&Open\tCtrl-O");
  EXPECT_EQ(bar->FindItem(ID_MENU_RESYNC)->GetHelp(),
            "Re-Synchronize the database with the files on the data medium");
  EXPECT_TRUE(bar->FindItem(ID_MENU_SORT_STATUS)->IsCheckable());
  // None of these ids may be present in any menu.
  for (int unused : {10059, 10066, 10073, 10080}) EXPECT_EQ(bar->FindItem(unused), nullptr);

  wxToolBar* tools = frame->GetToolBar();
  EXPECT_EQ(tools->GetToolsCount(), 14u);  // eleven tools, three separators
  EXPECT_EQ(tools->GetToolShortHelp(ID_MENU_EXPORT), "Export Audio Files");
  EXPECT_EQ(tools->GetToolShortHelp(ID_MENU_SHUFFLE), "Shuffle Play");

  // The check relies on the control ids from ID_RATING_LABEL to ID_FILE_LIST being contiguous; a
  // gap would fail here.
  for (int id = ID_RATING_LABEL; id <= ID_FILE_LIST; ++id)
    EXPECT_NE(frame->FindWindow(id), nullptr) << id;
  EXPECT_EQ(Rating()->GetCount(), 6u);
  EXPECT_EQ(Wildcard()->GetValue(), "*");
  // With no database, the presets and the category-set radio stay disabled.
  EXPECT_FALSE(Presets()->IsEnabled());
  EXPECT_FALSE(frame->FindWindow(ID_CATEGORY_SET_RADIO)->IsEnabled());
  EXPECT_TRUE(tools->GetToolState(ID_MENU_FILE_VIEW));
  EXPECT_EQ(frame->FindWindow(ID_STORE_PRESET)->GetToolTipText(), "Store Preset");

  // The first category page: 32 boxes, a spacer, All and None in three columns.
  wxWindow* page = Notebook()->GetPage(0);
  auto* grid = dynamic_cast<wxFlexGridSizer*>(page->GetSizer());
  ASSERT_NE(grid, nullptr);
  // 35 items are 32 category boxes, one spacer, All and None.
  EXPECT_EQ(grid->GetItemCount(), 35u);
  EXPECT_EQ(grid->GetCols(), 3);
  EXPECT_NE(page->FindWindow(ID_CATEGORY_ALL_FIRST), nullptr);
  EXPECT_NE(page->FindWindow(ID_CATEGORY_NONE_FIRST), nullptr);
}

TEST(AppBitmapTest, PicturesByIndexAndAlias) {
  EXPECT_TRUE(GetAppBitmap(0).IsOk());
  EXPECT_EQ(GetAppBitmap(2).GetHeight(), 15);
  EXPECT_EQ(GetAppBitmap(15).GetWidth(), 16);
  // Indexes outside 0 to 15 return an invalid bitmap rather than failing.
  EXPECT_FALSE(GetAppBitmap(16).IsOk());
  EXPECT_FALSE(GetAppBitmap(-1).IsOk());
  // The aliases name the list pictures: compare their pixels.
  const wxImage tick = GetAppBitmap(0).ConvertToImage();
  const wxImage alias = GetAppBitmap(BMP_TAGGED_ALIAS).ConvertToImage();
  ASSERT_TRUE(alias.IsOk());
  // The comparison covers 16 x 16 pixels of 3 bytes each, so it assumes 16-pixel bitmaps.
  EXPECT_EQ(0, memcmp(tick.GetData(), alias.GetData(), 16 * 16 * 3));
  const wxImage cross = GetAppBitmap(BMP_UNTAGGED_ALIAS).ConvertToImage();
  EXPECT_NE(0, memcmp(tick.GetData(), cross.GetData(), 16 * 16 * 3));
  EXPECT_EQ(GetAppIcons().GetIconCount(), 3u);
}

TEST(LayoutBuilderTest, WithoutSetSizerTheParentGetsNothing) {
  wxFrame parent(nullptr, wxID_ANY, "t");
  // The layout is built but not attached, so the caller owns the sizer and deletes it below.
  wxSizer* sizer = CreateCategoryPageLayout(&parent, true, false);
  EXPECT_EQ(parent.GetSizer(), nullptr);
  EXPECT_EQ(parent.GetMinSize(), wxDefaultSize);
  delete sizer;
}

// The defaults before any database: status sort checked, Save and Close disabled, and an 800 x 600
// window started maximized.
TEST_F(ManagerGuiTest, FirstStartShowsTheNoteAndTheDefaults) {
  StartEmpty();
  EXPECT_EQ(frame->database, nullptr);
  EXPECT_FALSE(frame->filterView);
  EXPECT_EQ(frame->fileViewSort, SORT_STATUS);
  EXPECT_EQ(frame->fileViewWildcard, "*");
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(ID_MENU_SORT_STATUS));
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_SAVE));
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_CLOSE));
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_OPEN));
  EXPECT_FALSE(Rating()->IsEnabled());
  const ManagerSettings& s = frame->GetStartSettings();
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_TRUE(s.maximized);
}

TEST_F(ManagerGuiTest, ClosingWithoutDatabaseAsksNothingAndKeepsTheStoredSettings) {
  StartEmpty();
  {
    // The scope ends the Settings object after Flush, so the value is stored before the window
    // closes.
    Settings settings("zubManager");
    settings.Write("Database", "/kept/by/last/save.zubdb");
    settings.Flush();
  }
  frame->Close();
  EXPECT_TRUE(FrameGone());
  // A close with no database open leaves the stored Database path as it was.
  EXPECT_EQ(StoredDatabaseSetting(), "/kept/by/last/save.zubdb");
}

TEST_F(ManagerGuiTest, WaitMessageRefusesTheUserButNotItsOwner) {
  StartEmpty();
  auto* box = new MyWaitMessage(frame, wxID_ANY, wxEmptyString);
  box->Show();
  const wxSize size = box->GetSize();
  // The box keeps the size it first had, even for a much longer message.
  box->SetMessage("     a message much longer than the first one the box was sized for     ");
  EXPECT_EQ(box->GetSize(), size);
  // While mayClose is false, Close(false) is refused and the box stays shown; its owner sets the
  // flag to let it go.
  EXPECT_FALSE(box->Close(false));  // refused
  EXPECT_TRUE(box->IsShown());
  box->mayClose = true;
  EXPECT_TRUE(box->Close(false));
  // An accepted Close does not remove the box here, so it is destroyed explicitly.
  box->Destroy();
}

}  // namespace
}  // namespace zubtest
