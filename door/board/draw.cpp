// The computer's draw of 20 numbers, the matching against the caller's picks, the pay-off table,
// the bonus announcement and the clean grid between turns.
#include "door/board/draw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/board/pick_panel.h"
#include "door/board/user_info.h"
#include "door/caller/terminal_output.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/text_lines.h"

namespace {

// Points for 0..15 hits; 16 hits or more earn the bonus.
constexpr std::array<std::int32_t, 16> PayoffTable = {
    -100,  10,    100,   1000,  2000,  3000,  5000,  10000,
    15000, 20000, 25000, 30000, 35000, 40000, 50000, 100000,
};
constexpr std::int32_t BonusPoints = 250000;

constexpr int NumbersDrawn = 20;

// The time of day to the hundredth: a new seed for every draw, as the clock moves on.
std::uint32_t SeedFromTimeOfDay() {
  TimeOfDay now = ReadTimeOfDay();
  return static_cast<std::uint32_t>(((now.Hour * 60 + now.Minute) * 60 + now.Second) * 100 +
                                    now.Hundredths);
}

std::int32_t PointsFor(int hits) {
  if (hits >= static_cast<int>(PayoffTable.size())) return BonusPoints;
  return PayoffTable[static_cast<std::size_t>(std::max(hits, 0))];
}

// A score text from the player file may hold any number; the score saturates at the ends of
// its 32-bit range rather than wrapping round to the opposite sign.
std::int32_t ClampedScore(long long value) {
  return static_cast<std::int32_t>(std::clamp<long long>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string TwoDigitForm(int number) {
  std::string text = std::to_string(number);
  if (text.size() < 2) text.insert(0, "0");
  return text;
}

void DrawNumbers() {
  GameState.Hits = 0;
  std::mt19937 generator(SeedFromTimeOfDay());
  std::uniform_int_distribution<int> number(1, HighestNumber);
  int drawn = 0;
  while (drawn < NumbersDrawn) {
    int n = number(generator);
    auto index = static_cast<std::size_t>(n);
    if (GameState.Drawn[index]) continue;
    if (GameState.Picked[index]) {
      // Without the bright attribute, colour 33 shows as brown when the text before left bold
      // off (as the twenty-picks prompt does), so the hit sets it itself. The attribute reset
      // travels with the cell, so that each number is one update.
      SendText(EscPrefix + "1;5;33;44m" + EscPrefix + CellPos[index] + "H" + TwoDigitForm(n) +
               EscPrefix + "0m");
      ++GameState.Hits;
      SendText(EscPrefix + "9;73H" + EscPrefix + "1;33;47m" + std::to_string(GameState.Hits));
    } else {
      SendText(EscPrefix + "1;37;44m" + EscPrefix + CellPos[index] + "H" + TwoDigitForm(n));
    }
    GameState.Drawn[index] = true;
    ++drawn;
  }
}

void ScoreTurn() {
  std::string plain = GameState.ScoreText;
  std::erase(plain, ',');
  GameState.Score = ClampedScore(static_cast<long long>(ClampedScore(NumberOf(plain))) +
                                 PointsFor(GameState.Hits));
  GameState.ScoreText = std::to_string(GameState.Score);
  FormatThousands(GameState.ScoreText);
  ShowScoreAndTurns(ScoreAndTurnsMoment::AfterADraw);
}

void AnnounceBonus() {
  SendText(EscPrefix + "1;31;47m" + EscPrefix + "22;4HMore Than 15 Hits!");
  SendText(" 250,000 Bonus Points!");
  SendText("\a");
  Delay(2500);
  SendText(EscPrefix + "22;4H" + EscPrefix + "1;37;47m" + std::string(41, ' '));
}

void ResetGrid() {
  SendScreen(GridScreen);
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "9;73H" + std::string(3, ' '));
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;4H" + std::string(56, ' '));
  DrawCommandBar();
}
