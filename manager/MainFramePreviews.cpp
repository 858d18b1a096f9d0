// Previews of the list's songs through the outside player, and Copy Title.
#include <sys/stat.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>

#include "core/mp3DataBase.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/PreviewRows.h"
#include "gui/TextConvert.h"

namespace {
// Any path that stat can read and that is not a directory counts as a file. A missing or
// unreadable path gives false.
bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}
}  // namespace

bool MainFrame::PlayFile(const std::string& path, bool skip) {
  // For a missing file the player is stopped and false is returned, while the window title keeps
  // whatever it showed before.
  if (!IsFile(path)) {
    // No parent: the box belongs over whichever window asked, a dialog included.
    wxMessageBox(
        "The file '" + ToWx(path) +
            "' could not be found.\n\nThis can happen if the file has been moved to a different "
            "directory or device.\n\nIf the paths or devices changed, check with 'File | Search "
            "Directories' whether\nthe paths are ok, otherwise correct the problem.\n\nAfterwards "
            "choose from the menu 'File | Re-Sync' to synchronize the database\nwith the file "
            "structures.",
        "Error", wxOK | wxICON_INFORMATION);
    player->Stop();
    UpdatePlayerControls();
    return false;
  }
  // skip is stored before playing starts; PlayNext reads it once to decide whether the list moves
  // on after this song.
  skipNextEnd = skip;
  player->SetFile(path.c_str());
  if (player->Play()) {
    SetTitle("zubManager - " + ToWx(path));
    UpdatePlayerControls();
    return true;
  }
  // When Play fails, the controls and title are reset before the message, which names the
  // configured player rather than the file.
  UpdatePlayerControls();
  SetTitle("zubManager");
  wxMessageBox("The mp3 player '" + ToWx(player->GetName()) +
                   "' could not be found.\n\nThe file can not be played.",
               "Error", wxOK | wxICON_INFORMATION);
  return false;
}

bool MainFrame::PlayRow() {
  const Cmp3Tag* tag = GetRowTag(playingRow);
  if (!tag || !tag->file) return false;
  // The title is taken before the play attempt, so Copy Title yields this name even when the file
  // cannot be played.
  playingTitle = tag->name;
  return PlayFile(tag->file->GetFullPath(), false);
}

void MainFrame::PlayStartRow() {
  // ChooseStartRow picks the row from the last selected row, the shuffle flag and the row count.
  // The lambda supplies its random numbers from this frame's generator.
  playingRow = ChooseStartRow(lastSelectedRow, shuffle, static_cast<int>(GetRowCount()),
                              [this] { return random.NextReal(); });
  if (PlayRow()) skipNextEnd = false;
}

void MainFrame::UpdatePlayerControls() {
  if (!player) return;
  const EPlayerState state = player->GetState();
  // A paused player counts as playing, so the Play check stays on while Pause is also checked.
  const bool playing = state == PLAYER_PLAYING || state == PLAYER_PAUSED;
  const bool paused = state == PLAYER_PAUSED;
  wxMenuBar* bar = GetMenuBar();
  wxToolBar* tools = GetToolBar();
  bar->Check(ID_MENU_PLAY, playing);
  bar->Check(ID_MENU_PAUSE, paused);
  bar->Check(ID_MENU_SHUFFLE, shuffle);
  tools->ToggleTool(ID_MENU_PLAY, playing);
  tools->ToggleTool(ID_MENU_PAUSE, paused);
  tools->ToggleTool(ID_MENU_SHUFFLE, shuffle);
}

void MainFrame::OnPlay(wxCommandEvent& /*event*/) {
  // With an empty list, Play only stops the player. While a song is already playing it does not
  // restart; it clears skipNextEnd so the list moves on after a song started from a dialog.
  if (GetRowCount() == 0) {
    player->Stop();
    UpdatePlayerControls();
  } else if (player->GetState() == PLAYER_PLAYING) {
    skipNextEnd = false;
    UpdatePlayerControls();
  } else {
    PlayStartRow();
  }
}

// Unlike OnPlay, this leaves a paused player alone and starts a row only from the stopped state.
void MainFrame::OnPlayerPlay() {
  if (GetRowCount() == 0) {
    player->Stop();
    UpdatePlayerControls();
  } else if (player->GetState() != PLAYER_STOPPED) {
    UpdatePlayerControls();
  } else {
    PlayStartRow();
  }
}

void MainFrame::OnPause(wxCommandEvent& /*event*/) {
  const EPlayerState state = player->GetState();
  // Pause toggles: a playing player pauses, a paused one resumes, and a stopped one is left as it
  // is.
  if (state == PLAYER_PLAYING)
    player->Pause();
  else if (state == PLAYER_PAUSED)
    player->Play();  // continues the file the player holds
  UpdatePlayerControls();
}

void MainFrame::OnPlayerPause() { UpdatePlayerControls(); }

void MainFrame::OnStop(wxCommandEvent& /*event*/) {
  player->Stop();
  OnPlayerStopped();
}

void MainFrame::OnPlayerStopped() {
  // -1 is no row; GetRowTag returns null for it.
  playingRow = -1;
  UpdatePlayerControls();
  SetTitle("zubManager");
}

void MainFrame::OnShuffle(wxCommandEvent& /*event*/) {
  // The local flag flips first and the new value is then sent to the player. OnPlayerShuffle alone
  // flips the flag without telling the player.
  OnPlayerShuffle();
  player->SetShuffle(shuffle);
}

void MainFrame::OnPlayerShuffle() {
  shuffle = !shuffle;
  UpdatePlayerControls();
}

void MainFrame::PlayNext() {
  if (skipNextEnd) {
    // The song came from a dialog: the list does not move on.
    skipNextEnd = false;
    UpdatePlayerControls();
    return;
  }
  wxCommandEvent none;
  // The list moves on through the same path as the Next command, with a blank event.
  OnNext(none);
}

void MainFrame::OnNext(wxCommandEvent& /*event*/) {
  if (GetRowCount() == 0) {
    player->Stop();
    UpdatePlayerControls();
    return;
  }
  // The next row is chosen from the playing row. If PlayRow fails, for example on a missing file,
  // the player is left stopped by PlayFile.
  playingRow = ChooseNextRow(playingRow, lastSelectedRow, shuffle, static_cast<int>(GetRowCount()),
                             [this] { return random.NextReal(); });
  PlayRow();
}

void MainFrame::OnListItemActivated(wxListEvent& event) {
  // The activated row becomes both the selection anchor and the playing row, so Next continues
  // from it.
  lastSelectedRow = static_cast<int>(event.GetIndex());
  playingRow = lastSelectedRow;
  if (PlayRow()) skipNextEnd = false;
  UpdatePlayerControls();
}

void MainFrame::OnCopyTitle(wxCommandEvent& /*event*/) {
  // If the clipboard cannot be opened, nothing is copied and nothing is reported. Once opened, the
  // clipboard takes ownership of the new data object.
  if (!wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(ToWx(playingTitle)));
  wxTheClipboard->Close();
}
