// The main window's side of the server's pushes: the listener and the updater hand their work
// over with CallAfter, and it is applied here on the GUI thread.
#include <wx/msgdlg.h>
#include <wx/wupdlock.h>

#include "client/MyFrame.h"
#include "client/NotifyListener.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::StartNotifications() {
  CNotifyListener::Hooks hooks;
  hooks.settings = [this] {
    FrameLock lock(frameMutex);
    return connectionSettings;
  };
  hooks.playlistBatch = [this](PlaylistBatch batch) {
    CallAfter([this, batch = std::move(batch)] { ApplyPlaylistBatch(batch); });
  };
  hooks.playerChange = [this](const Notification& notification) {
    CallAfter([this, notification] { ApplyPlayerChange(notification); });
  };
  hooks.cannotListen = [this] {
    CallAfter([] { wxMessageBox("Error: can not create server socket!", "Error", wxOK | wxICON_INFORMATION); });
  };
  notifyListener = std::make_unique<CNotifyListener>(std::move(hooks));
}

void MyFrame::ApplyPlaylistBatch(const PlaylistBatch& batch) {
  // Stale when a synchronisation loaded the server's queue after it was drained. Asked before
  // frameMutex: the updater's lock is never taken under it.
  if (!notifyListener || !notifyListener->IsCurrent(batch)) return;
  FrameLock lock(frameMutex);
  wxWindowUpdateLocker hidden(playlist);
  for (int32_t i = 0; i < batch.headRemovals && playlist->GetItemCount() > 0; ++i) DeleteRow(playlist, 0);
  long row = playlist->GetItemCount();
  for (const CPlaylistEntry& entry : batch.entries) InsertRow(playlist, row++, entry.name, entry.id);
}

void MyFrame::ApplyPlayerChange(const Notification& notification) {
  {
    FrameLock lock(frameMutex);
    switch (notification.code) {
      case NOTIFY_STOPPED: playerState = PLAYER_STOPPED; break;
      case NOTIFY_MINUTES_LEFT: minutesLeft = notification.value; break;
      case NOTIFY_AUTO_FILL_OFF: autoFill = false; break;
      default: return;
    }
  }
  if (notification.code == NOTIFY_MINUTES_LEFT)
    UpdateTimerLabel();
  else
    UpdatePlayerControls();
}
