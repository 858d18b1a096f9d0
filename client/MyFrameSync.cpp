// The main window's synchronisation with the server, the Options handling and the Server menu.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/DialogOptions.h"
#include "client/MyFrame.h"
#include "client/NotifyListener.h"
#include "client/OptionsDecision.h"
#include "client/PanelFilter.h"
#include "gui/TextConvert.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::ClearLists() {
  databaseList->ClearAll();
  {
    FrameLock lock(frameMutex);
    playlist->ClearAll();
    playlistSelection.Clear();
    if (playlistDrag) playlistDrag->AllDeleted();
  }
  filterPanel->PresetChoice()->Clear();
  databaseSelection.Clear();
}

bool MyFrame::SyncWithServer() {
  // Emptied before connecting: a failed synchronisation leaves empty lists, not stale ones.
  ClearLists();
  const int32_t presetIndex = filterPanel->AllFiles()->GetValue() ? -1 : currentPreset;
  OpenServiceSteps steps;
  steps.files = [this](const std::vector<FileEntry>& files) {
    wxWindowUpdateLocker hidden(databaseList);
    for (size_t i = 0; i < files.size(); ++i) InsertRow(databaseList, static_cast<long>(i), files[i].name, files[i].id);
  };
  steps.queue = [this](const std::vector<FileEntry>& queue) {
    // The server's queue holds every change it pushed before, and it pushes none until this
    // exchange ends: what was pushed so far goes now, and whatever comes after counts. Before
    // frameMutex: the updater's lock is never taken under it.
    if (notifyListener) notifyListener->DiscardPending();
    FrameLock lock(frameMutex);
    wxWindowUpdateLocker hidden(playlist);
    for (size_t i = 0; i < queue.size(); ++i) InsertRow(playlist, static_cast<long>(i), queue[i].name, queue[i].id);
  };
  steps.rest = [this](const ServiceState& state) {
    presets.clear();
    wxChoice* choice = filterPanel->PresetChoice();
    for (const PresetEntry& p : state.presets) {
      presets.push_back({p.name, p.wildcard});
      choice->Append(ToWx(p.name));
    }
    currentPreset = std::max(0, state.selectedPreset);
    // An index beyond the presets (none at all, for one) selects nothing.
    choice->SetSelection(currentPreset < static_cast<int>(presets.size()) ? currentPreset : wxNOT_FOUND);
    ShowPresetSearch();
    {
      FrameLock lock(frameMutex);
      playerState = state.playerState;
      const uint32_t word = static_cast<uint32_t>(state.autoFillWord);
      autoFill = (word & AUTO_FILL_FLAG) != 0;
      if (autoFill) connectionSettings.AutoFillThreshold = static_cast<int32_t>(word & AUTO_FILL_THRESHOLD_MASK);
      shuffle = state.random != 0;
      repeat = state.repeat != 0;
      connectionSettings.Timer = state.timerMinutes;
      minutesLeft = state.minutesLeft;
    }
    UpdatePlayerControls();
    filterPanel->SetAllFiles(false);
  };
  bool done = false;
  ShowFailures([&] {
    OpenService(connectionSettings, streamSettings, presetIndex, steps);
    done = true;
  });
  return done;
}

void MyFrame::ShowPresetSearch() {
  const int selected = filterPanel->PresetChoice()->GetSelection();
  const bool shown = selected >= 0 && selected < static_cast<int>(presets.size());
  filterPanel->Name()->SetValue(shown ? ToWx(presets[selected].search) : wxString());
}

void MyFrame::OnSettings(wxCommandEvent& /*event*/) {
  const CConnectionSettings before = connectionSettings;
  CConnectionSettings edited = before;
  {
    CDialogOptions dialog(this, &edited, wxID_ANY, "Options");
    if (dialog.ShowModal() != wxID_OK) return;
  }
  const OptionsDecision decision =
      DecideOptions(before, edited, toolBar->GetToolState(ID_TOOL_AUTO_FILL), autoFill);
  // The old service is freed on the old server with the old values before the new ones apply.
  if (decision.step == OptionsDecision::RELEASE_OLD_THEN_SYNC) SendCommand(CMD_RELEASE_SERVICE, false);
  {
    FrameLock lock(frameMutex);
    connectionSettings = edited;
  }
  // After the new Port is in place: the listener reads it when it listens again.
  if (decision.closeNotificationSocket) notifyListener->CloseNotificationSocket();
  switch (decision.step) {
    case OptionsDecision::RESTART_THEN_SYNC:
      SendCommand(CMD_RESTART_SERVICE, true);
      SyncWithServer();
      break;
    case OptionsDecision::RELEASE_OLD_THEN_SYNC:
    case OptionsDecision::SYNC:
      SyncWithServer();
      break;
    case OptionsDecision::SEND_VALUES:
      if (decision.sendAutoFill) SendCommandValue(CMD_SET_AUTO_FILL, decision.autoFillWord, false);
      if (decision.sendTimer) SendCommandValue(CMD_SET_TIMER_MINUTES, decision.timer, false);
      break;
    case OptionsDecision::NOTHING:
      break;
  }
}

void MyFrame::OnReconnect(wxCommandEvent& /*event*/) { SyncWithServer(); }

void MyFrame::OnUpdateDatabase(wxCommandEvent& /*event*/) {
  SendCommand(CMD_UPDATE_DATABASE, false);
  SyncWithServer();
}

void MyFrame::OnRestartService(wxCommandEvent& /*event*/) {
  if (wxMessageBox("Do you really want to restart the service now?", "Note", wxYES_NO | wxICON_QUESTION) != wxYES)
    return;
  SendCommand(CMD_RESTART_SERVICE, true);
  SyncWithServer();
}
