// The filter panel: presets, "All Files", the name wildcard and "Apply".
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "client/PanelFilter.h"
#include "tests/client/PlayerGuiFixture.h"

namespace zubtest {
namespace {

using Answer = FakeStation::Answer;

class FilterGuiTest : public PlayerGuiTest {
protected:
  // A window over three files and two presets, the second one chosen.
  void StartWithPresets() {
    OpenReply open;
    open.state.files = Songs(3);
    open.state.queue = {{"queued.mp3", 7}};
    open.state.presets = {{"Best", "*"}, {"Rock", "*rock*"}};
    open.state.selectedPreset = 1;
    Start(open);
  }
  CPanelFilter* Panel() const { return frame->filterPanel; }
  void ChoosePreset(int index) {
    Panel()->PresetChoice()->SetSelection(index);
    SendCommand(Panel(), wxEVT_CHOICE, ID_FILTER_PRESET, index);
  }
  void ClickAllFiles(bool on) {
    Panel()->AllFiles()->SetValue(on);
    SendCommand(Panel(), wxEVT_CHECKBOX, ID_FILTER_ALL_FILES, on);
  }
  // Presses "Apply"; the stand-in answers with files. Returns what the window sent.
  std::string Apply(const std::string& wildcard, const std::string& files) {
    Panel()->Name()->SetValue(wildcard);
    station.Script({Answer::Reply(files)});
    Mark();
    ClickButton(Panel(), wxID_OK);
    const auto served = SinceMark(1);
    EXPECT_EQ(served.size(), 1u);
    if (served.empty()) return "";
    EXPECT_EQ(served[0].command, CMD_APPLY_FILTER);
    return served[0].bytes;
  }
};

const std::string kTwoFiles = Int(2) + Str("blue.mp3") + Int(31) + Str("red.ogg") + Int(32);

TEST_F(FilterGuiTest, ApplySendsTheChosenPresetWithTheEditedWildcardAndShowsTheNewList) {
  StartWithPresets();
  EXPECT_EQ(Panel()->PresetChoice()->GetSelection(), 1);
  EXPECT_EQ(Panel()->Name()->GetValue(), "*rock*");
  ChoosePreset(0);
  EXPECT_EQ(Panel()->Name()->GetValue(), "*");
  Select(frame->databaseList, {1});

  // The index, the wildcard, and the acknowledgement of the list.
  EXPECT_EQ(Apply("*blue*", kTwoFiles), Int(0) + Str("*blue*") + Int(0));
  EXPECT_EQ(Rows(frame->databaseList), (std::vector<std::string>{"blue.mp3", "red.ogg"}));
  EXPECT_EQ(frame->databaseList->GetItemData(1), 32);
  EXPECT_EQ(frame->databaseList->GetSelectedItemCount(), 0);
  EXPECT_EQ(frame->databaseSelection.GetCount(), 0);
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"queued.mp3"}));
  EXPECT_EQ(frame->currentPreset, 0);
  // The preset keeps the wildcard it was applied with.
  ChoosePreset(1);
  ChoosePreset(0);
  EXPECT_EQ(Panel()->Name()->GetValue(), "*blue*");
}

TEST_F(FilterGuiTest, AllFilesSendsNoPresetAndChangesNone) {
  StartWithPresets();
  ClickAllFiles(true);
  EXPECT_FALSE(Panel()->PresetChoice()->IsEnabled());
  EXPECT_EQ(Apply("*red*", kTwoFiles), Int(-1) + Str("*red*") + Int(0));
  EXPECT_EQ(frame->databaseList->GetItemCount(), 2);
  EXPECT_EQ(frame->presets[0].search, "*");
  EXPECT_EQ(frame->presets[1].search, "*rock*");
  EXPECT_EQ(frame->currentPreset, 1);
  ClickAllFiles(false);
  EXPECT_TRUE(Panel()->PresetChoice()->IsEnabled());
}

// A preset index that names no preset (none at all, or beyond the last) selects nothing: the
// Name field stays empty and "Apply" sends the wildcard alone.
TEST_F(FilterGuiTest, AnIndexBeyondThePresetsSelectsNothing) {
  const struct {
    const char* name;
    std::vector<PresetEntry> presets;
    int32_t selected;
  } cases[] = {
      {"no presets", {}, 0},
      {"no presets, index 3", {}, 3},
      {"index beyond two presets", {{"Best", "*"}, {"Rock", "*rock*"}}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenReply open;
    open.state.presets = c.presets;
    open.state.selectedPreset = c.selected;
    Start(open);
    EXPECT_EQ(Panel()->PresetChoice()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Panel()->Name()->GetValue(), "");
    EXPECT_EQ(Apply("*", Int(0)), Int(-1) + Str("*") + Int(0));
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
}

TEST_F(FilterGuiTest, AFailedRefillIsShownAndKeepsTheList) {
  StartWithPresets();
  station.Script({Answer::HangUp()});
  wxTEST_DIALOG(ClickButton(Panel(), wxID_OK), ExpectMessage("Error: server connection problem", wxOK, "Error"));
  EXPECT_EQ(frame->databaseList->GetItemCount(), 3);
  EXPECT_TRUE(frame->databaseList->IsShown());
}

}  // namespace
}  // namespace zubtest
