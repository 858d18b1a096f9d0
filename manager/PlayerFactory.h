#pragma once
// The one place that creates the preview player of the main window.
#include <memory>
#include <string>
#include <vector>

#include "core/Player.h"

class MainFrame;

// mpv driven through its IPC channel, reporting to the frame; extraOptions follow mpv's own
// default options (tests give null audio and video).
std::unique_ptr<Player> CreatePreviewPlayer(MainFrame& frame,
                                            const std::vector<std::string>& extraOptions = {});
