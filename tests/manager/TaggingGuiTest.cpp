// Tagging the selected files on the category pages and with the rating choice.
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

// kGreen is the label colour for a category that some but not all of the selected files have.
// kBlack is the plain colour.
const wxColour kGreen(0, 208, 0);
const wxColour kBlack(0, 0, 0);

class TaggingGuiTest : public ManagerGuiTest {
protected:
  // rock.mp3 has Rock in Genre (mask 1) and Wild in Mood (mask 2); pop.mp3 has Pop (mask 2).
  // plain.mp3 and rated.mp3 have no categories.
  void SetUp() override {
    // Genre: Rock 1, Pop 2, Jazz 4. Mood: Calm 1, Wild 2.
    StartWith(MakeDatabase({{"rock.mp3", 2, {{0, 1}, {1, 2}}, 0},
                            {"plain.mp3", 0, {}, 0},
                            {"rated.mp3", 3, {}, 0},
                            {"pop.mp3", 1, {{0, 2}}, 0}}));
    // The pointer belongs to frame->database and stays valid for the whole test.
    db = frame->database.get();
  }
  Cmp3Tag* Tag(const std::string& name) { return FindTag(*db, name); }
  mp3DataBase* db = nullptr;
};

TEST_F(TaggingGuiTest, PagesShowTheSchemeOfTheDatabase) {
  // The database's two main categories give two pages.
  ASSERT_EQ(Notebook()->GetPageCount(), 2u);
  EXPECT_EQ(Notebook()->GetPageText(0), "Genre");
  Idle();
  // Genre has three sub categories, so box 2 (Jazz) shows and box 3 is hidden; Mood has two, so
  // box 2 on page 1 is hidden.
  EXPECT_EQ(Box(0, 2)->GetLabel(), "Jazz");
  EXPECT_TRUE(Box(0, 2)->IsShown());
  EXPECT_FALSE(Box(0, 3)->IsShown());
  Notebook()->SetSelection(1);
  Idle();
  EXPECT_EQ(Box(1, 1)->GetLabel(), "Wild");
  EXPECT_FALSE(Box(1, 2)->IsShown());
  // The All button of page 1 exists once that page has been shown.
  EXPECT_NE(frame->FindWindow(ID_CATEGORY_ALL_FIRST + 1), nullptr);
}

TEST_F(TaggingGuiTest, SeveralFilesShowSharedAndPartialCategories) {
  Select("rock.mp3");
  Select("plain.mp3");
  Idle();
  // Only rock has Rock, so the box is unchecked but green; no selected file has Pop, so that box
  // is black.
  EXPECT_FALSE(Box(0, 0)->GetValue());
  EXPECT_EQ(Box(0, 0)->GetForegroundColour(), kGreen);
  EXPECT_EQ(Box(0, 1)->GetForegroundColour(), kBlack);

  Click(0, 0, true);
  Idle();
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(0), 1u);
  EXPECT_EQ(Tag("plain.mp3")->categories.GetSubMask(0), 1u);
  EXPECT_TRUE(Box(0, 0)->GetValue());
  EXPECT_EQ(Box(0, 0)->GetForegroundColour(), kBlack);
  EXPECT_TRUE(frame->modified);
  // Different ratings: no rating shown.
  EXPECT_EQ(Rating()->GetSelection(), wxNOT_FOUND);
}

TEST_F(TaggingGuiTest, RatingTagsAFileWithoutMovingIt) {
  Select("plain.mp3");
  Click(0, 2, true);  // categories, still no rating: untagged
  Idle();
  const long row = RowOf("plain.mp3");
  // A file counts as tagged only with both a category and a rating. After Jazz, plain still has
  // rating 0, so plain and rated.mp3 (rated, no category) stay untagged: 2.
  EXPECT_EQ(frame->GetRowImage(row), 1);
  EXPECT_EQ(frame->untaggedCount, 2);

  ChooseRating(5);
  Idle();
  EXPECT_EQ(Tag("plain.mp3")->rating, 5);
  EXPECT_EQ(frame->GetRowImage(row), 0);
  EXPECT_EQ(RowOf("plain.mp3"), row);
  EXPECT_EQ(frame->untaggedCount, 1);
  // With rating 5, plain is tagged: 3 of 4 files is 75%, and only rated.mp3 is left untagged.
  EXPECT_NE(Status().find("[3 tagged (75%) / 1 untagged]"), wxString::npos);
  // The choice index is the rating minus one, so 5 shows as 4.
  EXPECT_EQ(Rating()->GetSelection(), 4);
}

TEST_F(TaggingGuiTest, ClearingTheLastCategoryUntagsAndNoneKeepsOtherPages) {
  Select("rock.mp3");
  Notebook()->SetSelection(1);
  Idle();
  // None on page 1 clears Mood only.
  ClickButton(Notebook()->GetPage(1), ID_CATEGORY_NONE_FIRST + 1);
  Idle();
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(1), 0u);
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(0), 1u);  // Genre untouched
  Notebook()->SetSelection(0);
  // Clearing Rock leaves rock.mp3 with no category at all, so its row shows the untagged image
  // again.
  Click(0, 0, false);
  Idle();
  EXPECT_TRUE(Tag("rock.mp3")->categories.IsEmpty());
  EXPECT_EQ(frame->GetRowImage(RowOf("rock.mp3")), 1);

  // All sets Rock, Pop and Jazz together: 1 | 2 | 4 = 7.
  ClickButton(Notebook()->GetPage(0), ID_CATEGORY_ALL_FIRST);
  Idle();
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(0), 7u);
  EXPECT_EQ(frame->GetRowImage(RowOf("rock.mp3")), 0);
}

// With nothing selected, the click and the rating touch no tag, yet modified is still set and the
// box does not stay checked.
TEST_F(TaggingGuiTest, NoSelectionChangesNoTagButModifies) {
  Click(0, 1, true);
  ChooseRating(1);
  Idle();
  EXPECT_TRUE(frame->modified);
  EXPECT_EQ(Tag("plain.mp3")->rating, 0);
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(0), 1u);
  EXPECT_FALSE(Box(0, 1)->GetValue());
  EXPECT_EQ(Box(0, 1)->GetForegroundColour(), kBlack);
}

TEST_F(TaggingGuiTest, FilterViewEditsTheChosenSetOfTheFilterOnly) {
  SendMenu(frame, ID_MENU_FILTER_VIEW);
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 2);
  Click(0, 1, true);  // all must match: Pop
  Idle();
  // In filter view, the click edits the filter's all-set (Pop, mask 2) and not any tag, so
  // modified stays false.
  EXPECT_EQ(db->currentFilter->categorySets[CATEGORY_SET_ALL].GetSubMask(0), 2u);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"pop.mp3"}));
  EXPECT_FALSE(frame->modified);
  EXPECT_EQ(Tag("rock.mp3")->categories.GetSubMask(0), 1u);

  // The exclude set has its own boxes; with Pop in both sets, no file can pass the filter.
  SendCommand(frame, wxEVT_RADIOBOX, ID_CATEGORY_SET_RADIO, CATEGORY_SET_EXCLUDE);
  Idle();
  EXPECT_FALSE(Box(0, 1)->GetValue());  // the exclude set is empty
  Click(0, 1, true);
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 0);
  SendCommand(frame, wxEVT_RADIOBOX, ID_CATEGORY_SET_RADIO, CATEGORY_SET_ALL);
  Idle();
  EXPECT_TRUE(Box(0, 1)->GetValue());

  // In filter view, the rating goes to the filter, and index 0 shows rating 1.
  ChooseRating(1);
  Idle();
  EXPECT_EQ(db->currentFilter->rating, 1);
  EXPECT_EQ(Rating()->GetSelection(), 0);
  EXPECT_FALSE(frame->modified);
}

}  // namespace
}  // namespace zubtest

namespace zubtest {
namespace {

// A scheme of 256 main categories: the window makes only the pages it shows (the first and the
// largest, which gives the notebook its size), each further page when it is first shown, with
// its own sub categories; the notebook keeps its size.
TEST_F(ManagerGuiTest, PagesOfALargeSchemeAreMadeWhenFirstShown) {
  // The database is built by hand with 256 main categories, and main m gets m % 32 + 1 sub
  // categories.
  const std::string music = MakeMusic({"a.mp3"});
  const std::string path = dir.File("large.zubdb");
  {
    mp3DataBase db(path);
    for (int m = 0; m < 256; ++m) {
      auto* main = new Cmp3MainCategory(("Main " + std::to_string(m)).c_str(), m);
      // The most sub categories, 32, first comes at m = 31, which makes page 31 the largest page.
      for (int s = 0; s <= m % 32; ++s)
        main->subCategories.Add(new Cmp3SubCategory(("Sub " + std::to_string(m) + "." + std::to_string(s)).c_str(), s));
      db.mainCategories.Add(main);
    }
    db.searchPaths->Insert(new std::string(music));
    db.Rescan(false);
    db.Save();
  }
  StartWith(path);
  wxNotebook* notebook = Notebook();
  ASSERT_EQ(notebook->GetPageCount(), 256u);
  auto madePages = [notebook] {
    std::vector<size_t> made;
    for (size_t p = 0; p < notebook->GetPageCount(); ++p)
      if (!notebook->GetPage(p)->GetChildren().empty()) made.push_back(p);
    return made;
  };
  // At start only page 0 (the first) and page 31 (the largest) have been made.
  EXPECT_EQ(madePages(), (std::vector<size_t>{0, 31}));
  const wxSize size = notebook->GetSize();

  notebook->SetSelection(200);
  Idle();
  EXPECT_EQ(madePages(), (std::vector<size_t>{0, 31, 200}));
  // 200 % 32 = 8, so page 200 has 9 sub categories; boxes 0 to 8 are shown with their labels and
  // the rest up to 31 are hidden.
  const int subs = 200 % 32 + 1;
  for (int j = 0; j < 32; ++j) {
    EXPECT_EQ(Box(200, j)->IsShown(), j < subs) << j;
    if (j < subs) {
      EXPECT_EQ(Box(200, j)->GetLabel(), wxString::Format("Sub 200.%d", j));
    }
  }
  // Making page 200 must not resize the notebook.
  EXPECT_EQ(notebook->GetSize(), size);
}

}  // namespace
}  // namespace zubtest
