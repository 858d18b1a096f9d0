#pragma once
// The one place that creates the preview player of the main window.
#include <memory>

#include "core/Player.h"

class MainFrame;

// Until the outside desktop player is driven, the base Player stands in: it plays nothing.
std::unique_ptr<Player> CreatePreviewPlayer(MainFrame& frame);
