#pragma once
// Watches a descriptor in wxWidgets' event loops, so that the preview player's channel is read
// on the GUI thread, in every loop (modal dialogs included).
#include <functional>
#include <memory>

#include "manager/WinAudioPlayer.h"

std::unique_ptr<DescriptorWatch> WatchInEventLoop(int descriptor, std::function<void()> readable);
