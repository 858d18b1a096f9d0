// The player tools: what each changes locally and sends, and how the tools and the File menu
// show the state.
#include <gtest/gtest.h>

#include "client/ClientIds.h"
#include "client/PlayerTools.h"
#include "protocol/Protocol.h"

namespace {

// One tool press: the flags before and after it, and the command expected, where a code of -1
// means no command at all.
struct ToolCase {
  const char* name;
  int tool;
  PlayerFlags before;
  PlayerFlags after;
  int32_t code;  // -1: nothing sent
  int32_t value;
};

// Every press below passes a threshold of 12, so turning auto fill on sends AUTO_FILL_FLAG ORed
// with 12, while turning it off sends a bare 12 that keeps the threshold. Pause toggles between
// playing and paused but sends nothing from stopped, and stop sends nothing when already stopped.
// The play row for playing shows the command going even when the state does not change.
const ToolCase kToolCases[] = {
    // The server does nothing then; a server that lost the service is found out by it.
    {"PlayWhilePlayingIsSentAnyway", ID_TOOL_PLAY, {PLAYER_PLAYING}, {PLAYER_PLAYING}, CMD_SET_PLAYER_STATUS, 1},
    {"PlayWhileStopped", ID_TOOL_PLAY, {PLAYER_STOPPED}, {PLAYER_PLAYING}, CMD_SET_PLAYER_STATUS, 1},
    {"PlayWhilePaused", ID_TOOL_PLAY, {PLAYER_PAUSED}, {PLAYER_PLAYING}, CMD_SET_PLAYER_STATUS, 1},
    {"PauseWhilePlaying", ID_TOOL_PAUSE, {PLAYER_PLAYING}, {PLAYER_PAUSED}, CMD_SET_PLAYER_STATUS, 2},
    {"PauseWhilePausedContinues", ID_TOOL_PAUSE, {PLAYER_PAUSED}, {PLAYER_PLAYING}, CMD_SET_PLAYER_STATUS, 2},
    {"PauseWhileStoppedSendsNothing", ID_TOOL_PAUSE, {PLAYER_STOPPED}, {PLAYER_STOPPED}, -1, 0},
    {"StopWhilePaused", ID_TOOL_STOP, {PLAYER_PAUSED}, {PLAYER_STOPPED}, CMD_SET_PLAYER_STATUS, 0},
    {"StopWhileStoppedSendsNothing", ID_TOOL_STOP, {PLAYER_STOPPED}, {PLAYER_STOPPED}, -1, 0},
    {"AutoFillOn", ID_TOOL_AUTO_FILL, {PLAYER_STOPPED, false}, {PLAYER_STOPPED, true}, CMD_SET_AUTO_FILL,
     static_cast<int32_t>(AUTO_FILL_FLAG | 12)},
    {"AutoFillOffKeepsTheThreshold", ID_TOOL_AUTO_FILL, {PLAYER_PLAYING, true}, {PLAYER_PLAYING, false},
     CMD_SET_AUTO_FILL, 12},
    {"ShuffleOn", ID_TOOL_AUTO_FILL_SHUFFLE, {PLAYER_STOPPED, true, false}, {PLAYER_STOPPED, true, true},
     CMD_SET_SHUFFLE, 1},
    {"ShuffleOff", ID_TOOL_AUTO_FILL_SHUFFLE, {PLAYER_STOPPED, false, true}, {PLAYER_STOPPED, false, false},
     CMD_SET_SHUFFLE, 0},
};

class PlayerToolTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(PlayerToolTest, ChangesTheStateFirstThenSends) {
  const ToolCase& c = GetParam();
  PlayerFlags flags = c.before;
  // The flags are changed in place, and the returned command is built from the new state.
  const auto command = ApplyPlayerTool(c.tool, flags, 12);
  EXPECT_EQ(flags.playerState, c.after.playerState);
  EXPECT_EQ(flags.autoFill, c.after.autoFill);
  EXPECT_EQ(flags.shuffle, c.after.shuffle);
  if (c.code < 0) {
    EXPECT_FALSE(command.has_value());
  } else {
    ASSERT_TRUE(command.has_value());
    // None of these tools sets nextSong; only the next-song tool does.
    EXPECT_FALSE(command->nextSong);
    EXPECT_EQ(command->code, c.code);
    EXPECT_EQ(command->value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PlayerToolTest, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server starts the new head when it was playing or paused; the client shows that.
TEST(NextSongTest, DeletesTheHeadAlwaysAndAPauseBecomesPlaying) {
  // Each pair is the state before the press and the state expected after it.
  const std::pair<int32_t, int32_t> cases[] = {
      {PLAYER_PAUSED, PLAYER_PLAYING}, {PLAYER_PLAYING, PLAYER_PLAYING}, {PLAYER_STOPPED, PLAYER_STOPPED}};
  for (const auto& [before, after] : cases) {
    PlayerFlags flags{before};
    // Whatever the state, the press yields CMD_DELETE_FROM_PLAYLIST with nextSong set. Paused
    // becomes playing, and stopped stays stopped.
    const auto command = ApplyPlayerTool(ID_TOOL_NEXT_SONG, flags, 10);
    ASSERT_TRUE(command.has_value());
    EXPECT_TRUE(command->nextSong);
    EXPECT_EQ(command->code, CMD_DELETE_FROM_PLAYLIST);
    EXPECT_EQ(flags.playerState, after);
  }
}

// After a new synchronisation the pause, a toggle on the server, goes again only where it leads
// from the state that arrived to the one wanted; commands that name their state always go.
TEST(RepeatReachesTest, ThePauseGoesAgainOnlyWhereItLeadsToTheStateWanted) {
  // Each command carries the target state constant as its value, so RepeatReaches can tell the
  // toggling pause apart from commands that name their state.
  const ToolCommand pause{CMD_SET_PLAYER_STATUS, PLAYER_PAUSED};
  const ToolCommand stop{CMD_SET_PLAYER_STATUS, PLAYER_STOPPED};
  const ToolCommand play{CMD_SET_PLAYER_STATUS, PLAYER_PLAYING};
  const ToolCommand autoFill{CMD_SET_AUTO_FILL, AutoFillWord(true, 10)};
  // Pause goes again only when the state that arrived and the state wanted are playing and paused,
  // in either order. From stopped, or when nothing would change, it stays back. The play, stop and
  // auto fill rows go whatever arrived.
  const struct {
    ToolCommand command;
    int32_t arrived, wanted;
    bool goes;
  } cases[] = {
      {pause, PLAYER_PLAYING, PLAYER_PAUSED, true},   {pause, PLAYER_PAUSED, PLAYER_PLAYING, true},
      {pause, PLAYER_STOPPED, PLAYER_PAUSED, false},  {pause, PLAYER_STOPPED, PLAYER_PLAYING, false},
      {pause, PLAYER_PAUSED, PLAYER_PAUSED, false},   {pause, PLAYER_PLAYING, PLAYER_PLAYING, false},
      {play, PLAYER_STOPPED, PLAYER_PLAYING, true},   {stop, PLAYER_STOPPED, PLAYER_STOPPED, true},
      {autoFill, PLAYER_STOPPED, PLAYER_STOPPED, true},
  };
  for (const auto& c : cases) {
    // The trace adds the case's numbers to any failure, since these rows carry no names.
    SCOPED_TRACE(::testing::Message() << "command " << c.command.code << "/" << c.command.value << ", arrived "
                                      << c.arrived << ", wanted " << c.wanted);
    EXPECT_EQ(RepeatReaches(c.command, c.arrived, c.wanted), c.goes);
  }
}

TEST(PlayerControlsTest, ToolsAndRepeatFollowTheState) {
  // A play or pause value of nullopt means the tool is left as it is. The rows give it only for
  // the unknown state 7.
  struct Case {
    PlayerFlags flags;
    std::optional<bool> play, pause;
    bool repeatChecked, repeatEnabled;
  };
  // Playing presses play only, paused presses both, and stopped presses neither. Repeat is enabled
  // only with auto fill on and shuffle off, and it shows checked either then with repeat set or
  // with auto fill and shuffle both on.
  const Case cases[] = {
      {{PLAYER_PLAYING}, true, false, false, false},
      {{PLAYER_PAUSED}, true, true, false, false},
      {{PLAYER_STOPPED}, false, false, false, false},
      {{7}, std::nullopt, std::nullopt, false, false},               // unknown: tools stay
      {{PLAYER_STOPPED, true, true, false}, false, false, true, false},  // shuffle repeats anyway
      {{PLAYER_STOPPED, true, false, true}, false, false, true, true},
      {{PLAYER_STOPPED, true, false, false}, false, false, false, true},
      {{PLAYER_STOPPED, false, true, true}, false, false, false, false},  // no auto fill, no repeat
  };
  for (const Case& c : cases) {
    const PlayerControls controls = ComputePlayerControls(c.flags);
    SCOPED_TRACE(testing::Message() << "state " << c.flags.playerState << " autoFill " << c.flags.autoFill
                                    << " shuffle " << c.flags.shuffle << " repeat " << c.flags.repeat);
    EXPECT_EQ(controls.play, c.play);
    EXPECT_EQ(controls.pause, c.pause);
    // The auto fill and shuffle tools simply mirror their flags.
    EXPECT_EQ(controls.autoFill, c.flags.autoFill);
    EXPECT_EQ(controls.shuffle, c.flags.shuffle);
    EXPECT_EQ(controls.repeatChecked, c.repeatChecked);
    EXPECT_EQ(controls.repeatEnabled, c.repeatEnabled);
  }
}

// The label takes its argument by reference: NO_TIMER_MINUTES gives an unchecked "Timer", and 45
// gives a checked "Timer (45 min.)".
TEST(TimerLabelTest, TheMinutesLeftShowInTheLabel) {
  int32_t none = NO_TIMER_MINUTES;
  EXPECT_FALSE(ComputeTimerLabel(none).checked);
  EXPECT_EQ(ComputeTimerLabel(none).text, "Timer");
  int32_t minutes = 45;
  EXPECT_TRUE(ComputeTimerLabel(minutes).checked);
  EXPECT_EQ(ComputeTimerLabel(minutes).text, "Timer (45 min.)");
  int32_t negative = -3;
  EXPECT_EQ(ComputeTimerLabel(negative).text, "Timer (0 min.)");
  // -3 is shown as 0 minutes, and the caller's variable is clamped to 0 as well.
  EXPECT_EQ(negative, 0);
}

}  // namespace
