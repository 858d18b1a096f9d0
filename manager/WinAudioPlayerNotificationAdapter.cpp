/*
 * Passes each preview player report to the main window as a call on the frame. A finished song,
 * including a next key pressed in mpv, asks the frame for the next song. A failure appears as an
 * information box owned by the frame.
 */
#include "manager/WinAudioPlayerNotificationAdapter.h"

#include <wx/msgdlg.h>

#include "manager/MainFrame.h"
#include "gui/TextConvert.h"

void WinAudioPlayerNotificationAdapter::OnPlay() { frame->OnPlayerPlay(); }
void WinAudioPlayerNotificationAdapter::OnPause() { frame->OnPlayerPause(); }
void WinAudioPlayerNotificationAdapter::OnStop() { frame->OnPlayerStopped(); }
void WinAudioPlayerNotificationAdapter::OnShuffle() { frame->OnPlayerShuffle(); }
void WinAudioPlayerNotificationAdapter::OnSongFinished() { frame->PlayNext(); }

void WinAudioPlayerNotificationAdapter::OnError(const std::string& text) {
  wxMessageBox(ToWx(text), "Note", wxOK | wxICON_INFORMATION, frame);
}
