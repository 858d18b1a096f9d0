/*
 * Builds the mpv command from WinAudioPlayer's defaults followed by extraOptions, and gives it to
 * a new WinAudioPlayer together with a notification adapter for the frame and WatchInEventLoop.
 */
#include "manager/PlayerFactory.h"

#include "manager/EventLoopWatch.h"
#include "manager/WinAudioPlayer.h"
#include "manager/WinAudioPlayerNotificationAdapter.h"

std::unique_ptr<Player> CreatePreviewPlayer(MainFrame& frame,
                                            const std::vector<std::string>& extraOptions) {
  std::vector<std::string> command = WinAudioPlayer::DefaultCommand();
  command.insert(command.end(), extraOptions.begin(), extraOptions.end());
  return std::make_unique<WinAudioPlayer>(new WinAudioPlayerNotificationAdapter(&frame),
                                          WatchInEventLoop, std::move(command));
}
