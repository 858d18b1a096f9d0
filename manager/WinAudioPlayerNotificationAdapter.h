#pragma once
// Hands the preview player's reports to the main window.
#include "core/Player.h"

class MainFrame;

class WinAudioPlayerNotificationAdapter : public PlayerNotificationAdapter {
public:
  explicit WinAudioPlayerNotificationAdapter(MainFrame* frame) : frame(frame) {}

  void OnPlay() override;
  void OnPause() override;
  void OnStop() override;
  void OnShuffle() override;
  void OnSongFinished() override;
  void OnError(const std::string& text) override;

private:
  MainFrame* frame;  // not owned
};
