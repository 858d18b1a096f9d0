#include "manager/PlayerFactory.h"

std::unique_ptr<Player> CreatePreviewPlayer(MainFrame& /*frame*/) {
  return std::make_unique<Player>(new PlayerNotificationAdapter);
}
