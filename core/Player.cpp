/*
 * Player deletes the adapter it owns and keeps a copy of each non-null path given to SetFile.
 */
#include "core/Player.h"

Player::~Player() { delete adapter; }

void Player::SetFile(const char* path) {
  if (!path) return;
  file = path;
  hasFile = true;
}
