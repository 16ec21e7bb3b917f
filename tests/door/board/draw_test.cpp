// The computer's draw and the pay-off on the simulated platform: the draw forced through the
// clock (the generator is seeded from the time of day, so the draw seen at a moment is the one
// a game gets at that moment), the score of every hit count, the bonus, the score field, the
// clean grid, and the generator's distribution.
#include "door/board/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/board/user_info.h"
#include "door/caller/terminal_output.h"
#include "door/game/turn_loop.h"
#include "door/startup/drop_file.h"
#include "tests/support/game_table.h"
#include "tests/support/sim_platform.h"

namespace {

int CellColumn(int n) {
  return 5 + 4 * ((n - 1) % 10);
}
int CellRow(int n) {
  return 5 + 2 * ((n - 1) / 10);
}
std::uint8_t CellColour(const ScreenModel& screen, int n) {
  return screen.Cell(CellColumn(n), CellRow(n)).Attribute;
}
std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// The score field of row 11 as the caller sees it: right-aligned, ending in column 75.
std::string ScoreField(const std::string& score) {
  return std::string(16 - score.size(), ' ') + score + " ";
}

int DrawnCount() {
  return static_cast<int>(std::count(GameState.Drawn.begin() + 1, GameState.Drawn.end(), true));
}

// The cursor positionings (ESC [ ... H) in a stretch of output.
int CursorMoves(const std::string& bytes) {
  int moves = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t final = bytes.find_first_not_of("0123456789;", at + 2);
    if (final != std::string::npos && bytes[final] == 'H') ++moves;
  }
  return moves;
}

TEST(DrawTest, EveryHitCountScoresByThePayoffTable) {
  const std::vector<std::string> scores = {
      "-100",   "10",      "100",     "1,000",   "2,000",   "3,000",   "5,000",
      "10,000", "15,000",  "20,000",  "25,000",  "30,000",  "35,000",  "40,000",
      "50,000", "100,000", "250,000", "250,000", "250,000", "250,000", "250,000",
  };
  for (int hits = 0; hits <= 20; ++hits) {
    std::vector<int> coming = ObserveDraw(14, 5, 0, hits);
    // The hits, and up to two picks that will not be drawn: they change nothing. From 18 hits
    // on, the picks reach twenty and the draw waits for "S".
    std::vector<int> picks(coming.begin(), coming.begin() + hits);
    const std::size_t wanted = std::min<std::size_t>(20, static_cast<std::size_t>(hits) + 2);
    for (int n = 1; picks.size() < wanted; ++n) {
      if (std::find(coming.begin(), coming.end(), n) == coming.end()) picks.push_back(n);
    }
    StartGameAt(14, 5, 0, hits);
    TypeKeys(PickKeys(picks) + "S");
    ScreenModel screen = PlayUntilPrompt();

    EXPECT_EQ(GameState.Hits, hits);
    EXPECT_EQ(GameState.ScoreText, scores[static_cast<std::size_t>(hits)]) << hits;
    EXPECT_EQ(screen.RowText(11, 60, 76), ScoreField(scores[static_cast<std::size_t>(hits)]));
    EXPECT_EQ(screen.Cell(75, 11).Attribute, YellowOnBlue);
    std::string hitsField = hits == 0 ? "   " : std::to_string(hits);
    EXPECT_EQ(screen.RowText(9, 73, 72 + static_cast<int>(hitsField.size())), hitsField);
    if (hits > 0) {
      EXPECT_EQ(screen.Cell(73, 9).Attribute, YellowOnGrey);
    }
    // Only the bonus rings.
    EXPECT_EQ(screen.BellCount(), hits > 15 ? 1 : 0) << hits;
    // Every drawn number blinks yellow when picked and is white on blue otherwise.
    for (int n : coming) {
      bool picked = std::find(picks.begin(), picks.end(), n) != picks.end();
      EXPECT_EQ(CellColour(screen, n), picked ? HitColour : WhiteOnBlue) << hits << " " << n;
      EXPECT_EQ(screen.RowText(CellRow(n), CellColumn(n), CellColumn(n) + 1), TwoDigits(n));
    }
  }
}

TEST(DrawTest, MoreThanFifteenHitsAnnounceTheBonus) {
  std::vector<int> coming = ObserveDraw(14, 5, 0, 16);
  StartGameAt(14, 5, 0, 16, "1000000");
  std::int64_t start = SimElapsedMs();
  TypeKeys(PickKeys(std::vector<int>(coming.begin(), coming.begin() + 16)) + "S\rQ\r");
  ASSERT_EQ(PlayToTheEnd(), GameEnd::Quit);

  ScreenModel ringing = ScreenAtBell(1);
  EXPECT_EQ(ringing.RowText(22, 4, 43), "More Than 15 Hits! 250,000 Bonus Points!");
  EXPECT_EQ(ringing.Cell(4, 22).Attribute, BrightRedOnGrey);
  EXPECT_EQ(ringing.Cell(43, 22).Attribute, BrightRedOnGrey);
  EXPECT_EQ(ringing.RowText(11, 60, 76), ScoreField("1,250,000"));
  // The message stays two and a half seconds; then the next turn's bar has replaced it.
  EXPECT_EQ(SimElapsedMs() - start, 2500);
  EXPECT_EQ(SimCallerScreen().RowText(11, 60, 76), ScoreField("1,250,000"));
  EXPECT_EQ(GameState.ScoreText, "1250000");
}

TEST(DrawTest, BonusMessageIsErasedFromItsStart) {
  StartGameAt(14, 5, 0);
  AnnounceBonus();
  ScreenModel screen = SimCallerScreen();
  EXPECT_EQ(screen.RowText(22, 4, 44), std::string(41, ' '));
  EXPECT_EQ(screen.Cell(4, 22).Attribute, WhiteOnGrey);
  EXPECT_EQ(screen.BellCount(), 1);
  EXPECT_EQ(SimElapsedMs(), 2500);
}

TEST(DrawTest, ScoreFieldShowsSeparatorsAndEndsInColumnSeventyFive) {
  struct Case {
    const char* Before;
    int Hits;
    const char* After;
  };
  const Case cases[] = {
      {"0", 0, "-100"},
      {"1,234,467", 2, "1,234,567"},
      {"-50", 1, "-40"},
      {"-999,900", 0, "-1,000,000"},
      // A shorter text leaves nothing of the longer one before it.
      {"1,000", 0, "900"},
      {"10,000", 0, "9,900"},
      // Text that is not a number counts as 0.
      {"", 3, "1,000"},
      {"12x", 0, "-100"},
      // The score stops at the ends of its 32-bit range instead of changing sign.
      {"2,147,483,600", 15, "2,147,483,647"},
      {"-2,147,483,600", 0, "-2,147,483,648"},
  };
  for (const Case& entry : cases) {
    StartGameAt(14, 5, 0);
    GameState.ScoreText = entry.Before;
    ShowUserInfo();
    GameState.Hits = static_cast<std::int16_t>(entry.Hits);
    GameState.TurnNumber = 2;
    ScoreTurn();
    ScreenModel screen = SimCallerScreen();
    EXPECT_EQ(GameState.ScoreText, entry.After) << entry.Before;
    EXPECT_EQ(screen.RowText(11, 60, 76), ScoreField(entry.After)) << entry.Before;
    EXPECT_EQ(screen.Cell(75, 11).Attribute, YellowOnBlue);
  }
}

TEST(DrawTest, DrawSendsTwentyCellsAndTheHitsFieldAndNothingMore) {
  std::vector<int> coming = ObserveDraw(9, 30, 15, 42);
  StartGameAt(9, 30, 15, 42);
  // Five picks that will be drawn and three that will not.
  std::vector<int> picks(coming.begin(), coming.begin() + 5);
  for (int n = 1; picks.size() < 8; ++n) {
    if (std::find(coming.begin(), coming.end(), n) == coming.end()) picks.push_back(n);
  }
  for (int n : picks) MarkPick(n);
  ScreenModel before = SimCallerScreen();
  TakeNewConsoleBytes();

  DrawNumbers();
  std::string bytes = TakeNewConsoleBytes();
  ScreenModel after = SimCallerScreen();

  EXPECT_EQ(GameState.Hits, 5);
  EXPECT_EQ(DrawnCount(), 20);
  EXPECT_EQ(CursorMoves(bytes), 20 + 5);
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (before.Cell(column, row) == after.Cell(column, row)) continue;
      bool hitsField = row == 9 && column == 73;
      bool drawnCell = std::any_of(coming.begin(), coming.end(), [&](int n) {
        return row == CellRow(n) && (column == CellColumn(n) || column == CellColumn(n) + 1);
      });
      EXPECT_TRUE(hitsField || drawnCell) << "changed: " << column << ";" << row;
    }
  }
  EXPECT_EQ(after.RowText(9, 73, 73), "5");
}

TEST(DrawTest, OneMomentGivesOneDrawAndTheNextHundredthAnother) {
  std::vector<int> first = ObserveDraw(20, 15, 30, 7);
  EXPECT_EQ(ObserveDraw(20, 15, 30, 7), first);
  EXPECT_NE(ObserveDraw(20, 15, 30, 8), first);
  EXPECT_NE(ObserveDraw(20, 15, 31, 7), first);
  EXPECT_NE(ObserveDraw(21, 15, 30, 7), first);
}

TEST(DrawTest, DrawIsUniformOverOneToEighty) {
  // 2000 draws at moments a little over a second apart: each number is expected 500 times.
  constexpr int Draws = 2000;
  constexpr double Expected = Draws * 20 / 80.0;
  // The chi-square statistic over the 80 counts, with 79 degrees of freedom, exceeds 190 with
  // a probability below 4e-11 for a fair draw (smaller still here, since the 20 numbers of a
  // draw are all different). A number never drawn alone adds 500, one drawn twice as often as
  // the others about as much.
  constexpr double Bound = 190;

  StartSimulation(1994, 3, 5, 8, 0, 0);
  InitOutput();
  LocalMode = true;
  BuildCellTable();
  std::vector<int> counts(81, 0);
  for (int draw = 0; draw < Draws; ++draw) {
    GameState.Drawn.fill(false);
    AdvanceSimClock(1010);
    DrawNumbers();
    ASSERT_EQ(DrawnCount(), 20) << "draw " << draw;
    for (int n = 1; n <= 80; ++n) counts[static_cast<std::size_t>(n)] += GameState.Drawn[n];
  }
  double chiSquare = 0;
  for (int n = 1; n <= 80; ++n) {
    double off = counts[static_cast<std::size_t>(n)] - Expected;
    chiSquare += off * off / Expected;
  }
  EXPECT_LT(chiSquare, Bound);
  EXPECT_GT(*std::min_element(counts.begin() + 1, counts.end()), 0);
}

TEST(DrawTest, ResetGridRepaintsTheCellsAndTheCommandBar) {
  StartGameAt(14, 5, 0);
  for (int n : {3, 44, 80}) MarkPick(n);
  DrawNumbers();
  ResetGrid();
  ScreenModel screen = SimCallerScreen();
  for (int n = 1; n <= 80; ++n) {
    EXPECT_EQ(CellColour(screen, n), WhiteOnGrey) << n;
    EXPECT_EQ(screen.RowText(CellRow(n), CellColumn(n), CellColumn(n) + 1), TwoDigits(n));
  }
  EXPECT_EQ(screen.RowText(9, 73, 75), "   ");
  EXPECT_EQ(screen.RowText(22, 5, 30), "Your Picks [  ] Count [  ]");
  EXPECT_EQ(screen.RowText(22, 60, 76), "(S)tart Picks NOW");
  // The pick panel is left as it was.
  EXPECT_EQ(screen.RowText(14, 60, 78), " Choose 20 numbers ");
}

}  // namespace
