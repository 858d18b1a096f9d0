#include "client/PlayerTools.h"

#include "client/ClientIds.h"
#include "protocol/Protocol.h"

int32_t AutoFillWord(bool autoFill, int32_t threshold) {
  uint32_t word = static_cast<uint32_t>(threshold) & AUTO_FILL_THRESHOLD_MASK;
  if (autoFill) word |= AUTO_FILL_FLAG;
  return static_cast<int32_t>(word);
}

std::optional<ToolCommand> ApplyPlayerTool(int tool, PlayerFlags& f, int32_t autoFillThreshold) {
  switch (tool) {
    case ID_TOOL_PLAY:
      // Sent while playing too (the server then does nothing): the window may be wrong, as
      // after zubStation restarted, and only the command finds that out.
      f.playerState = PLAYER_PLAYING;
      return ToolCommand{CMD_SET_PLAYER_STATUS, PLAYER_PLAYING};
    case ID_TOOL_PAUSE:
      // The server's pause is a toggle: the same value pauses and continues.
      if (f.playerState == PLAYER_PLAYING) {
        f.playerState = PLAYER_PAUSED;
      } else if (f.playerState == PLAYER_PAUSED) {
        f.playerState = PLAYER_PLAYING;
      } else {
        return std::nullopt;
      }
      return ToolCommand{CMD_SET_PLAYER_STATUS, PLAYER_PAUSED};
    case ID_TOOL_STOP:
      if (f.playerState == PLAYER_STOPPED) return std::nullopt;
      f.playerState = PLAYER_STOPPED;
      return ToolCommand{CMD_SET_PLAYER_STATUS, PLAYER_STOPPED};
    case ID_TOOL_NEXT_SONG:
      // The server starts the new head when it was playing or paused.
      if (f.playerState == PLAYER_PAUSED) f.playerState = PLAYER_PLAYING;
      return ToolCommand{CMD_DELETE_FROM_PLAYLIST, 0, true};
    case ID_TOOL_AUTO_FILL:
      f.autoFill = !f.autoFill;
      return ToolCommand{CMD_SET_AUTO_FILL, AutoFillWord(f.autoFill, autoFillThreshold)};
    case ID_TOOL_AUTO_FILL_SHUFFLE:
      f.shuffle = !f.shuffle;
      return ToolCommand{CMD_SET_SHUFFLE, f.shuffle ? 1 : 0};
    default:
      return std::nullopt;
  }
}

bool RepeatReaches(const ToolCommand& command, int32_t arrivedState, int32_t wantedState) {
  if (command.code != CMD_SET_PLAYER_STATUS || command.value != PLAYER_PAUSED) return true;
  return (arrivedState == PLAYER_PLAYING && wantedState == PLAYER_PAUSED) ||
         (arrivedState == PLAYER_PAUSED && wantedState == PLAYER_PLAYING);
}

PlayerControls ComputePlayerControls(const PlayerFlags& f) {
  PlayerControls c;
  switch (f.playerState) {
    case PLAYER_PLAYING: c.play = true; c.pause = false; break;
    case PLAYER_PAUSED: c.play = true; c.pause = true; break;
    case PLAYER_STOPPED: c.play = false; c.pause = false; break;
    default: break;
  }
  c.autoFill = f.autoFill;
  c.shuffle = f.shuffle;
  // Repeat means something only for auto fill in order.
  c.repeatChecked = f.autoFill && (f.shuffle || f.repeat);
  c.repeatEnabled = f.autoFill && !f.shuffle;
  return c;
}

TimerLabel ComputeTimerLabel(int32_t& minutesLeft) {
  if (minutesLeft >= NO_TIMER_MINUTES) return {false, "Timer"};
  if (minutesLeft < 0) minutesLeft = 0;
  return {true, "Timer (" + std::to_string(minutesLeft) + " min.)"};
}
