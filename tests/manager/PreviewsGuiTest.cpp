// Previews of the list through a real mpv (null audio and video) on one-second songs.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "manager/WinAudioPlayer.h"
#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

// Adds helpers for three real songs in the music folder, so playback runs through mpv and the song
// ends arrive as real events.
class PreviewsGuiTest : public ManagerGuiTest {
protected:
  // a.mp3, b.mp3 and c.mp3 as real songs, listed in that order.
  void StartWithSongs() {
    const std::string path = MakeDatabase({{"a.mp3", 0, {}, 0}, {"b.mp3", 0, {}, 0}, {"c.mp3", 0, {}, 0}});
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
      ASSERT_TRUE(MakeSong(dir.File(std::string("music/") + name)));
    StartWith(path);
    // The later tests use row numbers 0, 1 and 2 for a, b and c, so the list must keep the
    // database order.
    ASSERT_EQ(RowNames(), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
  }
  std::string Song(const std::string& name) const { return dir.File("music/" + name); }
  bool Checked(int id) const { return frame->GetMenuBar()->IsChecked(id); }
  bool Pressed(int id) const { return frame->GetToolBar()->GetToolState(id); }
  // The rows that started playing as the songs ended, one row per end.
  std::vector<int> FollowRows(int ends) {
    std::vector<int> rows{frame->playingRow};
    for (int end = 0; end < ends; ++end) {
      // Taking songEnds before each wait makes every pass wait for exactly one new end, not for
      // one that was already counted.
      const int before = frame->songEnds;
      if (!PumpUntil([&] { return frame->songEnds > before; })) break;
      rows.push_back(frame->playingRow);
    }
    return rows;
  }
};

TEST_F(PreviewsGuiTest, SongsFollowInListOrderAndWrapAndOurStopIsNotEchoed) {
  StartWithSongs();
  Select("b.mp3");
  SendMenu(frame, ID_MENU_PLAY);
  EXPECT_EQ(frame->playingRow, 1);
  EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("zubManager - " + Song("b.mp3")));
  EXPECT_TRUE(Checked(ID_MENU_PLAY));
  EXPECT_TRUE(Pressed(ID_MENU_PLAY));
  EXPECT_FALSE(Checked(ID_MENU_PAUSE));

  // One end per song: b, then c, then round to a.
  EXPECT_EQ(FollowRows(2), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(frame->songEnds, 2);
  EXPECT_EQ(frame->playingTitle, "a.mp3");

  SendMenu(frame, ID_MENU_STOP);
  EXPECT_EQ(frame->playingRow, -1);
  EXPECT_EQ(frame->GetTitle(), "zubManager");
  EXPECT_FALSE(Checked(ID_MENU_PLAY));
  // A predicate that is never true just pumps events for 1.5 s, longer than a one-second song, so
  // a reported stop or a further end would have raised songEnds.
  PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
  EXPECT_EQ(frame->songEnds, 2);  // no end of song, no report of our own stop
  EXPECT_EQ(frame->playingRow, -1);
  EXPECT_EQ(frame->player->GetState(), PLAYER_STOPPED);
}

TEST_F(PreviewsGuiTest, ShuffledSongsNeverTakeTheFollowingRow) {
  StartWithSongs();
  SendMenu(frame, ID_MENU_SHUFFLE);
  EXPECT_TRUE(frame->shuffle);
  EXPECT_TRUE(Checked(ID_MENU_SHUFFLE));
  Select("a.mp3");
  SendMenu(frame, ID_MENU_PLAY);
  EXPECT_NE(frame->playingRow, 0);  // Play never takes the selected row
  const std::vector<int> rows = FollowRows(3);
  ASSERT_EQ(rows.size(), 4u);
  // Starting at 1, each row is compared with the one before it. For example 2 may not follow 1,
  // and from row 2 the next row 3 does not exist in a three-row list.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_NE(rows[i], rows[i - 1] + 1) << "after row " << rows[i - 1];
  SendMenu(frame, ID_MENU_STOP);
}

TEST_F(PreviewsGuiTest, ADialogsPreviewEndsWithoutMovingTheList) {
  StartWithSongs();
  // The file plays outside the list: after its end, no row takes over and the player stays
  // stopped.
  EXPECT_TRUE(frame->PlayFile(Song("c.mp3"), true));
  EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("zubManager - " + Song("c.mp3")));
  ASSERT_TRUE(PumpUntil([&] { return frame->songEnds == 1; }));
  EXPECT_FALSE(frame->skipNextEnd);
  PumpUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(frame->player->GetState(), PLAYER_STOPPED);
  EXPECT_EQ(frame->playingRow, -1);
  EXPECT_FALSE(Checked(ID_MENU_PLAY));
}

TEST_F(PreviewsGuiTest, PauseContinuesAndPlayWhilePlayingOnlyClearsTheSkip) {
  StartWithSongs();
  SendMenu(frame, ID_MENU_PLAY);  // no selection: row 0
  EXPECT_EQ(frame->playingRow, 0);
  // The flag is set by hand so the second Play can be seen to clear it while row 0 keeps playing.
  frame->skipNextEnd = true;
  SendMenu(frame, ID_MENU_PLAY);
  EXPECT_FALSE(frame->skipNextEnd);
  EXPECT_EQ(frame->playingRow, 0);

  SendMenu(frame, ID_MENU_PAUSE);
  EXPECT_EQ(frame->player->GetState(), PLAYER_PAUSED);
  EXPECT_TRUE(Checked(ID_MENU_PAUSE));
  EXPECT_TRUE(Checked(ID_MENU_PLAY));
  // While paused, the wait is longer than the song itself.
  PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
  EXPECT_EQ(frame->playingRow, 0);  // a paused song does not end
  SendMenu(frame, ID_MENU_PAUSE);
  EXPECT_EQ(frame->player->GetState(), PLAYER_PLAYING);
  EXPECT_FALSE(Checked(ID_MENU_PAUSE));
  // After resuming, the song reaches its end and row 1 follows.
  ASSERT_TRUE(PumpUntil([&] { return frame->playingRow == 1; }));
  SendMenu(frame, ID_MENU_STOP);
}

TEST_F(PreviewsGuiTest, EnterOnARowPlaysItAndCopyTitleKeepsItsName) {
  StartWithSongs();
  // Activating row 2 (c.mp3) as Enter would; playingRow and lastSelectedRow must then both be 2.
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, ID_FILE_LIST);
  activate.m_itemIndex = 2;
  frame->GetEventHandler()->ProcessEvent(activate);
  EXPECT_EQ(frame->playingRow, 2);
  EXPECT_EQ(frame->lastSelectedRow, 2);
  SendMenu(frame, ID_MENU_STOP);
  SendMenu(frame, ID_MENU_COPY_TITLE);  // after the preview ended
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject text;
  EXPECT_TRUE(wxTheClipboard->GetData(text));
  wxTheClipboard->Close();
  // The clipboard gets the bare name, although the title showed the full path.
  EXPECT_EQ(text.GetText(), "c.mp3");
}

TEST_F(PreviewsGuiTest, AMissingFileIsReportedAndStopsTheSong) {
  StartWithSongs();
  SendMenu(frame, ID_MENU_PLAY);
  // b.mp3 is removed while a.mp3 plays, so Next reaches row 1 and finds its file gone.
  fs::remove(Song("b.mp3"));
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_NEXT),
                ExpectMessage("The file '" + wxString::FromUTF8(Song("b.mp3")) +
                                  "' could not be found.",
                              wxOK, "Error"));
  EXPECT_EQ(frame->player->GetState(), PLAYER_STOPPED);
  EXPECT_FALSE(Checked(ID_MENU_PLAY));
}

// The sound output cannot open (as without an audio device): the box gives mpv's reason.
TEST_F(PreviewsGuiTest, MpvsReasonForAFailedPreviewIsShown) {
  // The frame is made here instead of through StartWith, so the player command can be set before
  // the settings are loaded.
  frame = new TestFrame;
  frame->playerCommand = WinAudioPlayer::DefaultCommand();
  for (const std::string& option : QuietMpvOptions()) frame->playerCommand.push_back(option);
  // PCM output to a file inside a folder that does not exist makes mpv fail to open its audio
  // output.
  frame->playerCommand.push_back("--ao=pcm");
  frame->playerCommand.push_back("--ao-pcm-file=" + dir.File("no-such-folder/out.wav"));
  const std::string database = MakeDatabase({{"a.mp3", 0, {}, 0}});
  ASSERT_TRUE(MakeSong(Song("a.mp3")));
  {
    // The scope ends the Settings object after Flush, before LoadSettings reads the database path.
    Settings settings("zubManager");
    settings.Write("Database", database);
    settings.Flush();
  }
  frame->Show();
  frame->LoadSettings();
  Idle();
  SendMenu(frame, ID_MENU_PLAY);
  // The note comes only once mpv has failed and the player has gone back to stopped, so the dialog
  // is expected while pumping.
  wxTEST_DIALOG(PumpUntil([&] { return frame->player->GetState() == PLAYER_STOPPED; }),
                ExpectMessage("mpv could not play the file '" + wxString::FromUTF8(Song("a.mp3")) +
                                  "'.\n\nmpv: audio output initialization failed",
                              wxOK, "Note"));
  EXPECT_FALSE(Checked(ID_MENU_PLAY));
}

TEST_F(PreviewsGuiTest, AnEmptyListPlaysNothing) {
  StartWith(MakeDatabase({{"a.mp3", 0, {}, 0}}));
  // A wildcard that no name matches leaves the list with no rows.
  TypeWildcard("nothing*");
  Idle();
  ASSERT_EQ(frame->GetRowCount(), 0);
  SendMenu(frame, ID_MENU_PLAY);
  SendMenu(frame, ID_MENU_NEXT);
  EXPECT_EQ(frame->player->GetState(), PLAYER_STOPPED);
  // Neither Play nor Next started an mpv process.
  EXPECT_FALSE(static_cast<WinAudioPlayer*>(frame->player.get())->IsRunning());
}

TEST_F(PreviewsGuiTest, WithoutMpvThePlayerIsReportedMissing) {
  frame = new TestFrame;
  // The command names a program that cannot be found, so Play must report it and not start
  // anything.
  frame->playerCommand = {"zubtest-no-such-player"};
  {
    Settings settings("zubManager");
    settings.Write("Database", MakeDatabase({{"a.mp3", 0, {}, 0}}));
    settings.Flush();
  }
  frame->Show();
  frame->LoadSettings();
  Idle();
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_PLAY),
                ExpectMessage("The mp3 player 'zubtest-no-such-player' could not be found.\n\n"
                              "The file can not be played.",
                              wxOK, "Error"));
  EXPECT_EQ(frame->GetTitle(), "zubManager");
  EXPECT_EQ(frame->player->GetState(), PLAYER_STOPPED);
}

}  // namespace
}  // namespace zubtest
