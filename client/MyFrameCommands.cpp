// The main window's command senders and the handlers of the menus, tools and lists that send.
#include <algorithm>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/MyFrame.h"
#include "client/PlayerTools.h"
#include "gui/TextConvert.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::ShowErrorText(const wxString& text) {
  wxMessageBox(text, "Error", wxOK | wxICON_INFORMATION, this);
}

void MyFrame::ShowSocketError(const CSockException& error) {
  ShowErrorText(wxString::Format("Error: server connection problem\n(socket exception code %d)", error.GetCode()));
}

void MyFrame::ShowFailures(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const CSockException& error) {
    ShowSocketError(error);
  } catch (const std::exception& error) {
    ShowErrorText(ToWx(error.what()));
  }
}

void MyFrame::SendCommand(int32_t code, bool readReply) {
  ShowFailures([&] { ExchangeCommand(connectionSettings, code, readReply); });
}

bool MyFrame::SendCommandValue(int32_t code, int32_t value, bool readReply) {
  bool sent = false;
  ShowFailures([&] {
    ExchangeCommandValue(connectionSettings, code, value, readReply);
    sent = true;
  });
  return sent;
}

void MyFrame::OnAddToPlaylist(wxCommandEvent& /*event*/) {
  SyncSelection(databaseList);
  const std::vector<long> rows = SelectionRows(databaseSelection);
  std::vector<int32_t> ids;
  for (long row : rows) ids.push_back(static_cast<int32_t>(databaseList->GetItemData(row)));
  ShowFailures([&] {
    {
      FrameLock lock(frameMutex);
      wxWindowUpdateLocker hidden(playlist);
      SendListCommand(connectionSettings, CMD_ADD_TO_PLAYLIST, ids);
      for (size_t i = 0; i < rows.size(); ++i)
        InsertRow(playlist, playlist->GetItemCount(), FromWx(databaseList->GetItemText(rows[i])), ids[i]);
    }
    wxWindowUpdateLocker hidden(databaseList);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
      databaseList->SetItemState(*row, 0, wxLIST_STATE_SELECTED);
    SyncSelection(databaseList);
  });
}

void MyFrame::OnDeleteFromPlaylist(wxCommandEvent& /*event*/) {
  ShowFailures([&] {
    FrameLock lock(frameMutex);
    SyncSelection(playlist);
    std::vector<long> rows = SelectionRows(playlistSelection);
    std::reverse(rows.begin(), rows.end());  // from the highest, so each position is still valid
    const std::vector<int32_t> positions(rows.begin(), rows.end());
    wxWindowUpdateLocker hidden(playlist);
    SendListCommand(connectionSettings, CMD_DELETE_FROM_PLAYLIST, positions);
    for (long row : rows) DeleteRow(playlist, row);
  });
}

void MyFrame::DeletePlaylistHead() {
  ShowFailures([&] {
    FrameLock lock(frameMutex);
    wxWindowUpdateLocker hidden(playlist);
    SendListCommand(connectionSettings, CMD_DELETE_FROM_PLAYLIST, {0});
    DeleteRow(playlist, 0);
  });
}

void MyFrame::OnPlayerTool(wxCommandEvent& event) {
  PlayerFlags flags{playerState, autoFill, shuffle, repeat};
  const std::optional<ToolCommand> command =
      ApplyPlayerTool(event.GetId(), flags, connectionSettings.AutoFillThreshold);
  {
    FrameLock lock(frameMutex);
    playerState = flags.playerState;
    autoFill = flags.autoFill;
    shuffle = flags.shuffle;
  }
  if (command && command->nextSong)
    DeletePlaylistHead();
  else if (command)
    SendCommandValue(command->code, command->value, false);
  UpdatePlayerControls();
}

void MyFrame::OnTimer(wxCommandEvent& event) {
  int32_t mode = TIMER_OFF;
  if (event.IsChecked()) {
    const int answer = wxMessageBox("Shutdown when timer ends or playlist is empty?", "Question",
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) {
      GetMenuBar()->Check(ID_MENU_TIMER, false);
      return;
    }
    mode = answer == wxYES ? TIMER_SHUTDOWN : TIMER_STOP;
  }
  SendCommandValue(CMD_SET_TIMER_MODE, mode, false);
}

void MyFrame::OnRepeat(wxCommandEvent& event) {
  repeat = event.IsChecked();
  SendCommandValue(CMD_SET_REPEAT, repeat ? 1 : 0, false);
}

void MyFrame::OnShutdownMachine(wxCommandEvent& /*event*/) {
  if (wxMessageBox("Do you really want to shutdown the server now?", "Note", wxYES_NO | wxICON_QUESTION) == wxYES)
    SendCommand(CMD_SHUTDOWN_MACHINE, false);
}

void MyFrame::UpdatePlayerControls() {
  const PlayerControls c = ComputePlayerControls({playerState, autoFill, shuffle, repeat});
  if (c.play) toolBar->ToggleTool(ID_TOOL_PLAY, *c.play);
  if (c.pause) toolBar->ToggleTool(ID_TOOL_PAUSE, *c.pause);
  toolBar->ToggleTool(ID_TOOL_AUTO_FILL, c.autoFill);
  toolBar->ToggleTool(ID_TOOL_AUTO_FILL_SHUFFLE, c.shuffle);
  GetMenuBar()->Check(ID_MENU_REPEAT, c.repeatChecked);
  GetMenuBar()->Enable(ID_MENU_REPEAT, c.repeatEnabled);
  UpdateTimerLabel();
}

void MyFrame::UpdateTimerLabel() {
  const TimerLabel label = ComputeTimerLabel(minutesLeft);
  GetMenuBar()->SetLabel(ID_MENU_TIMER, label.text);
  GetMenuBar()->Check(ID_MENU_TIMER, label.checked);
}
