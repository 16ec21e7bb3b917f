// Games on the simulated platform for the tests of the turn loop and the draw.
#include "tests/support/game_table.h"

#include <gtest/gtest.h>

#include "door/board/draw.h"
#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/game/door_main.h"
#include "door/records/player_file.h"
#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr int MinutesAllowed = 60;

// The directory of the game being played, where the caller's score is stored; a fresh one for
// every game.
std::optional<ScratchDir> GameDir;

void StartAt(int hour, int minute, int second, int hundredths) {
  StartSimulation(1994, 3, 5, hour, minute, second);
  AdvanceSimClock(hundredths * 10);
  InitOutput();
  LocalMode = true;
  BuildCellTable();
}

}  // namespace

void CallOverTheLine() {
  LocalMode = false;
  AttachSimLine(1);
  std::uint16_t result = 0;
  ComOpen(1, result);
  EXPECT_EQ(result, 0);
}

void StartGameAt(int hour, int minute, int second, int hundredths, const std::string& savedScore) {
  StartAt(hour, minute, second, hundredths);
  CallerInfo.FirstName = "JOHN";
  CallerInfo.LastName = "SMITH";
  CallerInfo.SpeedText = "0 BA";
  CallerInfo.TimeAllowedText = std::to_string(MinutesAllowed);
  CallerInfo.AnsiFlag = "1";
  EndMinute = static_cast<std::int16_t>(hour * 60 + minute + MinutesAllowed);
  GameDir.reset();
  GameDir.emplace();
  AdmitPlayer();
  GameState.SavedScoreText = savedScore;

  SendScreen(BoardScreen);
  CheckTimeLeft();
  ShowStatusBar();
  StartGame();
}

ScreenModel PlayUntilPrompt() {
  EXPECT_TRUE(RunUntilIdle([] { PlayGame(); }));
  return SimCallerScreen();
}

std::optional<GameEnd> PlayToTheEnd() {
  std::optional<GameEnd> end;
  std::optional<int> code = RunUntilEnd([&] { end = PlayGame(); });
  EXPECT_FALSE(code.has_value()) << "the program ended with code " << *code;
  EXPECT_TRUE(end.has_value());
  return end;
}

std::vector<int> ObserveDraw(int hour, int minute, int second, int hundredths) {
  StartAt(hour, minute, second, hundredths);
  DrawNumbers();
  std::vector<int> drawn;
  for (int n = 1; n <= 80; ++n) {
    if (GameState.Drawn[static_cast<std::size_t>(n)]) drawn.push_back(n);
  }
  return drawn;
}

std::string PickKeys(const std::vector<int>& numbers) {
  std::string keys;
  for (int n : numbers) keys += std::to_string(n) + "\r";
  return keys;
}

ScreenModel ScreenAtBell(int n) {
  const std::string& bytes = SimConsoleBytes();
  ScreenModel screen;
  std::size_t at = 0;
  for (int bell = 0; bell < n; ++bell) {
    at = bytes.find('\a', at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "bell " << n << " never rang";
      return screen;
    }
    ++at;
  }
  screen.Feed(std::string_view(bytes).substr(0, at));
  return screen;
}
