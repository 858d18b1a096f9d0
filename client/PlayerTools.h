#pragma once
// What the six player tools change locally and send, and how the tools and the File menu show
// the player's state. The local state changes first; a failed command leaves it changed.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Player.h"

// The service's switches as last known.
struct PlayerFlags {
  int32_t playerState = PLAYER_STOPPED;  // EPlayerState as the server sent it
  bool autoFill = false;
  bool shuffle = false;
  bool repeat = false;
};

// A command with one int value; "Next Song" instead deletes queue position 0 (and the first
// playlist row) through the delete command.
struct ToolCommand {
  int32_t code = 0;
  int32_t value = 0;
  bool nextSong = false;
};

// Applies tool (the toolbar id, 15 to 20) to flags; returns the command to send, if any.
std::optional<ToolCommand> ApplyPlayerTool(int tool, PlayerFlags& flags, int32_t autoFillThreshold);

// Whether command, made again over the player state that a new synchronisation brought, still
// leads to the state wanted. The server's pause toggles, so it goes again only from playing to
// paused or back: over a stopped player it would change nothing there and only make the window
// show a pause. Every other command sets what it names and always goes again.
bool RepeatReaches(const ToolCommand& command, int32_t arrivedState, int32_t wantedState);

// The auto-fill word: the threshold with bit 31 set when auto fill is on.
int32_t AutoFillWord(bool autoFill, int32_t threshold);

// Pressed states of the tools and the state of menu item "Repeat". play and pause are empty
// for a player state the client does not know: the tools stay as they are.
struct PlayerControls {
  std::optional<bool> play;
  std::optional<bool> pause;
  bool autoFill = false;
  bool shuffle = false;
  bool repeatChecked = false;
  bool repeatEnabled = false;
};
PlayerControls ComputePlayerControls(const PlayerFlags& flags);

// Menu item "Timer": checked with the minutes left while a timer runs. Negative minutes are
// taken as 0 (minutesLeft is corrected).
struct TimerLabel {
  bool checked = false;
  std::string text;
};
TimerLabel ComputeTimerLabel(int32_t& minutesLeft);
