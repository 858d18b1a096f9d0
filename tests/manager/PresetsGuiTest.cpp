// Presets: store, select and delete through the preset controls of the filter view.
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

class PresetsGuiTest : public ManagerGuiTest {
protected:
  void SetUp() override {
    // Two files with ratings 2 and 1, tagged with bits 1 and 2 of main category 0; the preset
    // controls are used from the filter view.
    path = MakeDatabase({{"rock.mp3", 2, {{0, 1}}, 0}, {"pop.mp3", 1, {{0, 2}}, 0}});
    StartWith(path);
    SendMenu(frame, ID_MENU_FILTER_VIEW);
    Idle();
  }
  void Store(const wxString& name) {
    // The name is typed into the combo's text, then the store button is clicked, as a user would
    // do it.
    Presets()->SetValue(name);
    ClickButton(frame, ID_STORE_PRESET);
  }
  std::vector<std::string> ComboRows() const {
    std::vector<std::string> rows;
    for (unsigned i = 0; i < Presets()->GetCount(); ++i)
      rows.push_back(Presets()->GetString(i).ToStdString());
    return rows;
  }
  std::vector<std::string> PresetNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < frame->database->presets.GetCount(); ++i)
      names.push_back(frame->database->presets.GetAt(i)->presetName);
    return names;
  }
  std::string path;
};

TEST_F(PresetsGuiTest, ComboRowsFollowThePresetOrderInMixedCase) {
  for (const char* name : {"zeta", "Beta", "alpha", "Gamma"}) Store(name);
  EXPECT_EQ(PresetNames(), (std::vector<std::string>{"alpha", "Beta", "Gamma", "zeta"}));
  EXPECT_EQ(ComboRows(), PresetNames());
  // Sorted case-insensitively, Gamma, the last one stored, lands at index 2 and becomes current.
  EXPECT_EQ(frame->database->currentPreset, 2);  // Gamma, stored last
  EXPECT_TRUE(frame->modified);

  // The same name in other letters replaces the preset and keeps one row.
  TypeWildcard("p*");
  // BETA matches Beta at index 1, so its wildcard becomes p* and the count stays at four.
  Store("BETA");
  EXPECT_EQ(frame->database->presets.GetCount(), 4);
  EXPECT_EQ(frame->database->presets.GetAt(1)->name, "p*");
  EXPECT_EQ(ComboRows().size(), 4u);

  // The rows come back in the same order from the file.
  SendMenu(frame, ID_MENU_SAVE);
  SendMenu(frame, ID_MENU_CLOSE);
  // Saving, closing and reopening shows the combo rows are rebuilt in preset order from the file.
  frame->OpenDatabase(path);
  EXPECT_EQ(ComboRows(), PresetNames());
}

TEST_F(PresetsGuiTest, ChoosingARowReplacesTheWholeFilter) {
  TypeWildcard("r*");
  Click(0, 0, true);
  SendCommand(frame, wxEVT_RADIOBOX, ID_CATEGORY_SET_RADIO, CATEGORY_SET_EXCLUDE);
  Click(0, 2, true);
  // The filter rocky holds wildcard r*, box 0 in the ALL set, box 2 in the EXCLUDE set, and rating
  // 3.
  ChooseRating(3);
  Store("rocky");
  SendCommand(frame, wxEVT_RADIOBOX, ID_CATEGORY_SET_RADIO, CATEGORY_SET_ALL);
  Store("z-other");  // the same filter under another name, then change it
  TypeWildcard("*");
  Click(0, 0, false);
  // Loosening the filter to * with rating 6 shows both rows, so choosing the preset afterwards has
  // something to narrow.
  ChooseRating(6);
  Idle();
  EXPECT_EQ(frame->GetRowCount(), 2);

  SendCommand(frame, wxEVT_COMBOBOX, ID_PRESET_COMBO, 0, "rocky");
  Idle();
  const CFilter& filter = *frame->database->currentFilter;
  EXPECT_EQ(filter.name, "r*");
  EXPECT_EQ(filter.rating, 3);
  // Box position p sets bit p of the sub-mask, so box 0 gives 1 in the ALL set and box 2 gives 4
  // in the EXCLUDE set.
  EXPECT_EQ(filter.categorySets[CATEGORY_SET_ALL].GetSubMask(0), 1u);
  EXPECT_EQ(filter.categorySets[CATEGORY_SET_EXCLUDE].GetSubMask(0), 4u);
  EXPECT_EQ(frame->database->currentPreset, 0);
  EXPECT_EQ(Wildcard()->GetValue(), "r*");
  EXPECT_EQ(Presets()->GetValue(), "rocky");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"rock.mp3"}));
  EXPECT_TRUE(Box(0, 0)->GetValue());
}

TEST_F(PresetsGuiTest, DeleteKeepsTheCurrentPresetAndAsksOnlyForKnownNames) {
  for (const char* name : {"a", "b", "c"}) Store(name);
  SendCommand(frame, wxEVT_COMBOBOX, ID_PRESET_COMBO, 2, "c");
  ASSERT_EQ(frame->database->currentPreset, 2);

  Presets()->SetValue("b");
  wxTEST_DIALOG(ClickButton(frame, ID_DELETE_PRESET), ExpectMessage("Delete Preset?", wxNO, "Note"));
  EXPECT_EQ(frame->database->presets.GetCount(), 3);
  // Answering No kept all three presets; this time Yes deletes b.
  wxTEST_DIALOG(ClickButton(frame, ID_DELETE_PRESET), ExpectMessage("Delete Preset?", wxYES));
  EXPECT_EQ(PresetNames(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ComboRows(), PresetNames());
  // c was current at index 2; removing b ahead of it moves it to index 1.
  ASSERT_EQ(frame->database->currentPreset, 1);
  EXPECT_EQ(frame->database->presets.GetAt(1)->presetName, "c");

  // A name that no preset has: no question, nothing deleted, still modified.
  frame->modified = false;
  Presets()->SetValue("unknown");
  ClickButton(frame, ID_DELETE_PRESET);
  EXPECT_EQ(frame->database->presets.GetCount(), 2);
  EXPECT_TRUE(frame->modified);

  // Deleting the current preset leaves none selected.
  Presets()->SetValue("c");
  wxTEST_DIALOG(ClickButton(frame, ID_DELETE_PRESET), ExpectMessage("Delete Preset?", wxYES));
  EXPECT_EQ(frame->database->currentPreset, -1);
}

TEST_F(PresetsGuiTest, StoringWithoutANameAsksForOne) {
  Presets()->SetValue("");
  wxTEST_DIALOG(ClickButton(frame, ID_STORE_PRESET),
                ExpectMessage("Enter a name for the filter preset", wxOK, "Note"));
  // An empty name brings up a note and stores no preset.
  EXPECT_EQ(frame->database->presets.GetCount(), 0);
}

TEST_F(PresetsGuiTest, SelectedPresetAndFilterWildcardComeBackAtStart) {
  Store("first");
  Store("second");
  TypeWildcard("*.mp3");
  SendMenu(frame, ID_MENU_SAVE);
  frame->Close();
  ASSERT_TRUE(FrameGone());
  // Idle processing lets wx destroy the closed frame before the next start reads the stored
  // settings again.
  wxTheApp->ProcessIdle();
  StartWith(path);
  // second was stored last, so it was current at index 1 when the database was saved.
  EXPECT_EQ(frame->database->currentPreset, 1);
  EXPECT_EQ(Presets()->GetValue(), "second");
  EXPECT_EQ(frame->database->currentFilter->name, "*.mp3");
}

}  // namespace
}  // namespace zubtest
