// The main window's command senders and the handlers of the menus, tools and lists that send.
#include <algorithm>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/CommandConnection.h"
#include "client/MyFrame.h"
#include "client/PlayerTools.h"
#include "client/QueueBound.h"
#include "gui/TextConvert.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::ShowErrorText(const wxString& text) {
  wxMessageBox(text, "Error", wxOK | wxICON_INFORMATION, this);
}

void MyFrame::ShowSocketError(const CSockException& error) {
  ShowErrorText(wxString::Format("Error: server connection problem\n(socket exception code %d)", error.GetCode()));
}

// Socket failures show their code and other standard exceptions their text; anything else passes
// on to the caller.
void MyFrame::ShowFailures(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const CSockException& error) {
    ShowSocketError(error);
  } catch (const std::exception& error) {
    ShowErrorText(ToWx(error.what()));
  }
}

// Returns whether the exchange ran to its end. When the service is gone, NOTHING counts that as
// done. SYNC_ONLY resynchronises and returns false. REPEAT resynchronises and runs the exchange
// once more, returning whether that second run ended.
bool MyFrame::RunCommand(const std::function<void()>& exchange, WhenGone whenGone) {
  bool done = false;
  bool gone = false;
  ShowFailures([&] {
    try {
      exchange();
    } catch (const ServiceGone&) {
      gone = true;
      return;
    }
    done = true;
  });
  // A failure other than a gone service was already shown by ShowFailures, and done stays false.
  if (!gone) return done;
  if (whenGone == WhenGone::NOTHING) return true;
  // Opened again as the window knew it; a second refusal is shown like any other failure.
  if (!SyncWithServer() || whenGone == WhenGone::SYNC_ONLY) return false;
  ShowFailures([&] {
    exchange();
    done = true;
  });
  return done;
}

void MyFrame::SendCommand(int32_t code, bool readReply) {
  // The outcome is dropped, and a gone service is neither resynchronised nor reported.
  RunCommand([&] { ExchangeCommand(connectionSettings, code, readReply); }, WhenGone::NOTHING);
}

bool MyFrame::SendCommandValue(int32_t code, int32_t value, bool readReply) {
  return RunCommand([&] { ExchangeCommandValue(connectionSettings, code, value, readReply); }, WhenGone::REPEAT);
}

// No lock is held while a command waits for the server: the push listener takes frameMutex.
// Rows change only on this thread, so none can change between the command and its rows.

void MyFrame::OnAddToPlaylist(wxCommandEvent& /*event*/) {
  SyncSelection(databaseList);
  const std::vector<long> rows = SelectionRows(databaseSelection);
  // Names and ids are copied out first: a synchronisation before a repeat refills databaseList,
  // and these rows would then name other files.
  std::vector<FileEntry> added;
  std::vector<int32_t> ids;
  for (long row : rows) {
    added.push_back({FromWx(databaseList->GetItemText(row)), static_cast<int32_t>(databaseList->GetItemData(row))});
    ids.push_back(added.back().id);
  }
  const bool done = RunCommand(
      [&] {
        // Checked inside the exchange so that a repeat measures the queue the synchronisation
        // loaded, not the one before; the error thrown is shown by ShowFailures.
        if (const std::optional<std::string> error = QueueBoundError(playlist->GetItemCount(), added.size()))
          throw std::runtime_error(*error);
        SendListCommand(connectionSettings, CMD_ADD_TO_PLAYLIST, ids);
        FrameLock lock(frameMutex);
        wxWindowUpdateLocker hidden(playlist);
        // The added files go to the end of the playlist, in the order of their rows.
        for (const FileEntry& entry : added) InsertRow(playlist, playlist->GetItemCount(), entry.name, entry.id);
      },
      WhenGone::REPEAT);
  // On any failure the database selection is kept, so the user can try again.
  if (!done) return;
  wxWindowUpdateLocker hidden(databaseList);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (*row < databaseList->GetItemCount()) databaseList->SetItemState(*row, 0, wxLIST_STATE_SELECTED);
  SyncSelection(databaseList);
}

void MyFrame::OnDeleteFromPlaylist(wxCommandEvent& /*event*/) {
  SyncSelection(playlist);
  std::vector<long> rows = SelectionRows(playlistSelection);
  // For example, rows 2 and 5 become 5 then 2; deleting row 5 leaves row 2 where it was.
  std::reverse(rows.begin(), rows.end());  // from the highest, so each position is still valid
  const std::vector<int32_t> positions(rows.begin(), rows.end());
  if (const std::optional<std::string> error = PositionsBoundError(positions.size())) return ReloadPlaylist(*error);
  // Not repeated: after a synchronisation these positions would name other entries in the queue.
  RunCommand(
      [&] {
        SendListCommand(connectionSettings, CMD_DELETE_FROM_PLAYLIST, positions);
        FrameLock lock(frameMutex);
        wxWindowUpdateLocker hidden(playlist);
        for (long row : rows) DeleteRow(playlist, row);
      },
      WhenGone::SYNC_ONLY);
}

void MyFrame::ReloadPlaylist(const std::string& why) {
  // The server would refuse the command whole: its queue, not these rows, is what holds.
  SyncWithServer();
  ShowErrorText(ToWx(why));
}

void MyFrame::DeletePlaylistHead() {
  RunCommand(
      [&] {
        SendListCommand(connectionSettings, CMD_DELETE_FROM_PLAYLIST, {0});
        FrameLock lock(frameMutex);
        DeleteRow(playlist, 0);
      },
      WhenGone::SYNC_ONLY);
}

// ApplyPlayerTool edits flags and may return a command. The change lambda copies onto the members
// only the fields that differ from before; repeat is left alone. A playerState is copied even
// unchanged when the command sets the player status.
void MyFrame::OnPlayerTool(wxCommandEvent& event) {
  PlayerFlags flags{playerState, autoFill, shuffle, repeat};
  const std::optional<ToolCommand> command =
      ApplyPlayerTool(event.GetId(), flags, connectionSettings.AutoFillThreshold);
  // The local change comes first and stays when the command fails; a repeat after a new
  // synchronisation makes it again over the state that arrived. A player command sets the
  // state even to the one shown before (Play while playing).
  const PlayerFlags before{playerState, autoFill, shuffle, repeat};
  const bool setsState = command && command->code == CMD_SET_PLAYER_STATUS;
  auto change = [&] {
    FrameLock lock(frameMutex);
    if (setsState || flags.playerState != before.playerState) playerState = flags.playerState;
    if (flags.autoFill != before.autoFill) autoFill = flags.autoFill;
    if (flags.shuffle != before.shuffle) shuffle = flags.shuffle;
  };
  change();
  // The next-song tool removes the queue's head rather than sending the command value.
  if (command && command->nextSong) {
    DeletePlaylistHead();
  } else if (command) {
    // Set after the first run, so only a repeat after a synchronisation asks RepeatReaches whether
    // the command is still needed.
    bool again = false;
    RunCommand(
        [&] {
          if (again) {
            FrameLock lock(frameMutex);
            if (!RepeatReaches(*command, playerState, flags.playerState)) return;  // what arrived stays
          }
          again = true;
          ExchangeCommandValue(connectionSettings, command->code, command->value, false);
          change();
        },
        WhenGone::REPEAT);
  }
  // Runs even when there is no command or the command failed, so the controls show the local
  // change.
  UpdatePlayerControls();
}

void MyFrame::OnTimer(wxCommandEvent& event) {
  // Unchecking the menu item sends TIMER_OFF without asking anything.
  int32_t mode = TIMER_OFF;
  if (event.IsChecked()) {
    const int answer = wxMessageBox("Shutdown when timer ends or playlist is empty?", "Question",
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    // Cancel sends nothing and puts the check mark back off.
    if (answer == wxCANCEL) {
      GetMenuBar()->Check(ID_MENU_TIMER, false);
      return;
    }
    mode = answer == wxYES ? TIMER_SHUTDOWN : TIMER_STOP;
  }
  SendCommandValue(CMD_SET_TIMER_MODE, mode, false);
}

void MyFrame::OnRepeat(wxCommandEvent& event) {
  const bool wanted = event.IsChecked();
  // Set again inside the exchange because a synchronisation before a repeat loads the server's
  // repeat over this one.
  repeat = wanted;
  RunCommand(
      [&] {
        ExchangeCommandValue(connectionSettings, CMD_SET_REPEAT, wanted ? 1 : 0, false);
        repeat = wanted;
      },
      WhenGone::REPEAT);
  UpdatePlayerControls();
}

void MyFrame::OnShutdownMachine(wxCommandEvent& /*event*/) {
  if (wxMessageBox("Do you really want to shutdown the server now?", "Note", wxYES_NO | wxICON_QUESTION) == wxYES)
    SendCommand(CMD_SHUTDOWN_MACHINE, false);
}

void MyFrame::UpdatePlayerControls() {
  const PlayerControls c = ComputePlayerControls({playerState, autoFill, shuffle, repeat});
  // Play and Pause are toggled only when ComputePlayerControls gives them a value; otherwise they
  // keep their state.
  if (c.play) toolBar->ToggleTool(ID_TOOL_PLAY, *c.play);
  if (c.pause) toolBar->ToggleTool(ID_TOOL_PAUSE, *c.pause);
  toolBar->ToggleTool(ID_TOOL_AUTO_FILL, c.autoFill);
  toolBar->ToggleTool(ID_TOOL_AUTO_FILL_SHUFFLE, c.shuffle);
  GetMenuBar()->Check(ID_MENU_REPEAT, c.repeatChecked);
  GetMenuBar()->Enable(ID_MENU_REPEAT, c.repeatEnabled);
  UpdateTimerLabel();
}

void MyFrame::UpdateTimerLabel() {
  // Both the menu text and the check mark come from minutesLeft alone.
  const TimerLabel label = ComputeTimerLabel(minutesLeft);
  GetMenuBar()->SetLabel(ID_MENU_TIMER, ToWx(label.text));
  GetMenuBar()->Check(ID_MENU_TIMER, label.checked);
}
