// The game's stored screens as the caller sees them: the board's texts, boxes and colours, the
// number grid repainting the board, the seams between the chunks of every stored screen, the
// cell table and the instructions screen.
#include "door/board/game_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "door/board/game_state.h"
#include "door/caller/terminal_output.h"
#include "door/records/farewell.h"
#include "door/records/high_scores.h"
#include "door/records/make_up_days.h"
#include "door/startup/drop_file.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"
#include "tests/support/screen_checks.h"
#include "tests/support/sim_platform.h"

namespace {

// Palette order, not the order of the escape codes: blue is 1 and yellow 14 here, while the
// sequences sent further down write them as 44 and 1;33. So "1;33;44m" is checked as foreground 14
// on background 1.
constexpr int Black = 0;
constexpr int Grey = 7;
constexpr int DarkGrey = 8;
constexpr int BrightYellow = 14;
constexpr int BrightWhite = 15;

constexpr std::uint8_t OnGrey(int foreground) {
  return MakeAttribute(foreground, Grey);
}

// Feeds the chunks in order into one model, because cursor and colour carry over from chunk to
// chunk. This bypasses the door's output code; the tests that use SendScreen go through it and
// read SimCallerScreen instead.
void Feed(ScreenModel& screen, StoredScreen stored) {
  for (std::string_view chunk : stored) screen.Feed(chunk);
}

ScreenModel Board() {
  ScreenModel screen;
  Feed(screen, BoardScreen);
  return screen;
}

// A text at a row and column in one colour; the board's positions are written row first.
::testing::AssertionResult ShowsText(const ScreenModel& screen, int row, int column,
                                     std::string_view text, std::uint8_t attribute) {
  // ShowsTextIn takes the column first, so the two are swapped here. Both are plain ints, so the
  // compiler would not notice a mix-up.
  return ShowsTextIn(screen, column, row, text, attribute);
}

::testing::AssertionResult ShowsCell(const ScreenModel& screen, int row, int column,
                                     std::string_view cp437Character, std::uint8_t attribute) {
  // A cell is checked as a text one character long, so a box character must already be a single
  // code page 437 byte when it is passed in.
  return ShowsText(screen, row, column, cp437Character, attribute);
}

// Equal means the same character and the same attribute, so a cell that only changed colour counts
// as different.
bool SameCells(const ScreenModel& a, const ScreenModel& b, int row, int column) {
  return a.Cell(column, row) == b.Cell(column, row);
}

class GameScreensTest : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test of the fixture. The platform, the output state,
  // LocalMode and CellPos are globals that outlive a test, so without it a test would depend on
  // the one before. CellPos is empty of meaning until BuildCellTable has run.
  void SetUp() override {
    StartSimulation();
    InitOutput();
    LocalMode = true;
    BuildCellTable();
  }
};

TEST_F(GameScreensTest, CellTableHoldsRowAndColumnOfEachNumber) {
  const std::pair<int, const char*> cases[] = {
      {1, "5;5"}, {2, "5;9"}, {10, "5;41"}, {11, "7;5"}, {45, "13;21"}, {71, "19;5"}, {80, "19;41"},
  };
  // The text is "row;column", ready to stand between ESC[ and H. Ten numbers share a row, rows are
  // 2 apart and columns 4 apart, both from 5: for 45, 44 / 10 = 4 gives row 5 + 8 = 13, and 44 %
  // 10 = 4 gives column 5 + 16 = 21.
  for (const auto& [number, position] : cases) EXPECT_EQ(CellPos[number], position) << number;
}

TEST_F(GameScreensTest, EveryNumberStandsAtItsCellInBrightWhiteOnGrey) {
  ScreenModel screen = Board();
  for (int n = 1; n <= 80; ++n) {
    // The position comes from the table and not from a formula, so this test ties CellPos to the
    // picture: if either one moves alone, the digits are not found.
    const std::string& position = CellPos[static_cast<std::size_t>(n)];
    int row = std::stoi(position.substr(0, position.find(';')));
    int column = std::stoi(position.substr(position.find(';') + 1));
    // Numbers below 10 have a leading zero on the board, so each number fills exactly two columns.
    std::string digits = (n < 10 ? "0" : "") + std::to_string(n);
    EXPECT_TRUE(ShowsText(screen, row, column, digits, OnGrey(BrightWhite))) << n;
    // The digits take column and column + 1, which puts the box's sides at column - 1 and column +
    // 2. For number 1 at column 5 these are columns 4 and 7.
    EXPECT_TRUE(ShowsCell(screen, row, column - 1, "│"_cp437, OnGrey(Black))) << n;
    EXPECT_TRUE(ShowsCell(screen, row, column + 2, "│"_cp437, OnGrey(Black))) << n;
  }
}

TEST_F(GameScreensTest, SmallBoxesShareTheirEdgesInBlack) {
  ScreenModel screen = Board();
  // Ten pieces of four characters make one 40-column line, from column 4 to column 43.
  auto repeated = [](std::string_view piece) {
    std::string row;
    for (int i = 0; i < 10; ++i) row += piece;
    return row;
  };
  EXPECT_TRUE(ShowsText(screen, 4, 4, repeated("┌──┐"_cp437), OnGrey(Black)));
  // The numbers stand on the odd rows 5 to 19. Each even row between them is both the bottom of
  // the boxes above and the top of the boxes below, hence the tee pieces instead of corners.
  for (int row = 6; row <= 18; row += 2)
    EXPECT_TRUE(ShowsText(screen, row, 4, repeated("├──┤"_cp437), OnGrey(Black))) << row;
  EXPECT_TRUE(ShowsText(screen, 20, 4, repeated("└──┘"_cp437), OnGrey(Black)));
}

// Row and Column are 1-based and give the first character. The background is not stored, because
// each of these texts is on grey.
struct BoardText {
  int Row, Column;
  const char* Text;
  int Foreground;
};

TEST_F(GameScreensTest, BoardShowsItsTextsInPlace) {
  const BoardText texts[] = {
      {2, 17, "Number Board", BrightYellow},
      {2, 49, "Pay Off", BrightYellow},
      {2, 64, "User Info", BrightYellow},
      {4, 49, "Matches", BrightYellow},
      {4, 66, "Name", Black},
      {6, 60, "Time Left  :", Black},
      {7, 60, "Turns Used :", Black},
      {8, 60, "Turns Left :", Black},
      {9, 60, "Hits       :", Black},
      {10, 63, "Your Score", Black},
      {16, 65, "Tolvex", Black},
      {17, 64, "Ver  1.0", Black},
      {18, 66, "from", Black},
      {19, 63, "\"Merrimax\"", Black},
  };
  ScreenModel screen = Board();
  for (const BoardText& text : texts) {
    EXPECT_TRUE(ShowsText(screen, text.Row, text.Column, text.Text, OnGrey(text.Foreground)));
  }
  // The name, the score and the values are written later into blank fields.
  EXPECT_TRUE(ShowsText(screen, 5, 60, std::string(17, ' '), OnGrey(Black)));
  EXPECT_TRUE(ShowsText(screen, 11, 60, std::string(17, ' '), OnGrey(Black)));
  // The labels start in column 60 and are twelve characters long, so they end in column 71 and the
  // values have columns 72 to 76.
  for (int row = 6; row <= 9; ++row)
    EXPECT_TRUE(ShowsText(screen, row, 72, std::string(5, ' '), OnGrey(Black))) << row;
}

TEST_F(GameScreensTest, TitleLineIsRuledInBlackBetweenTheTitles) {
  ScreenModel screen = Board();
  for (int column = 2; column <= 78; ++column) {
    // Each range is the title's start column plus its length: "Number Board" has 12 characters and
    // covers 17 to 28. Moving or renaming a title on the board means changing the range here as
    // well as the list in the test above.
    bool inTitle = (column >= 17 && column <= 28) || (column >= 49 && column <= 55) ||
                   (column >= 64 && column <= 72);
    if (!inTitle) {
      EXPECT_TRUE(ShowsCell(screen, 2, column, "─"_cp437, OnGrey(Black))) << column;
    }
  }
}

TEST_F(GameScreensTest, PayOffBoxListsThePointsForEachNumberOfHits) {
  const char* lines[] = {" 0 -   -100", " 1 -     10", " 2 -    100", " 3 -  1,000",
                         " 4 -  2,000", " 5 -  3,000", " 6 -  5,000", " 7 - 10,000",
                         " 8 - 15,000", " 9 - 20,000", "10 - 25,000", "11 - 30,000",
                         "12 - 35,000", "13 - 40,000", "14 - 50,000", "15 -100,000"};
  ScreenModel screen = Board();
  // The line for a hit count is on row 5 + hits, so 15 hits fill row 20, the last one inside the
  // box. The first four characters, such as "15 -", are bright white in columns 47 to 50; the
  // amount is black in columns 51 to 57.
  for (int hits = 0; hits <= 15; ++hits) {
    std::string_view line = lines[hits];
    EXPECT_TRUE(ShowsText(screen, 5 + hits, 47, line.substr(0, 4), OnGrey(BrightWhite)));
    EXPECT_TRUE(ShowsText(screen, 5 + hits, 51, line.substr(4), OnGrey(Black)));
  }
}

TEST_F(GameScreensTest, MenuLineHasItsLettersInYellow) {
  ScreenModel screen = Board();
  std::string_view menu = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";
  // The colour changes in the middle of words, so the menu is checked one character at a time.
  // Index 0 is column 4; the H of "(H)igh Scores" is at index 18 and so in column 22.
  for (std::size_t i = 0; i < menu.size(); ++i) {
    int column = 4 + static_cast<int>(i);
    bool letter = column == 5 || column == 22 || column == 38 || column == 53;
    EXPECT_TRUE(
        ShowsText(screen, 22, column, menu.substr(i, 1), OnGrey(letter ? BrightYellow : Black)));
  }
}

// The four coordinates are those of the edges themselves, so the inside of a box runs from Top + 1
// to Bottom - 1 and from Left + 1 to Right - 1.
struct BoxCase {
  const char* Name;
  int Top, Left, Bottom, Right;
  bool Raised;
};

// A raised box is lit from the top left: its top and left edges and the top-left and
// bottom-left corners are bright white; the top-right corner, the right and bottom edges and the
// bottom-right corner are black. A sunken box is the other way round.
TEST_F(GameScreensTest, BoxesAreRaisedOrSunken) {
  const BoxCase boxes[] = {
      {"frame", 1, 1, 23, 79, true},    {"Number Board", 3, 3, 21, 45, false},
      {"Pay Off", 3, 46, 21, 58, true}, {"User Info", 3, 59, 12, 77, false},
      {"logo", 15, 61, 20, 74, true},
  };
  ScreenModel screen = Board();
  for (const BoxCase& box : boxes) {
    SCOPED_TRACE(box.Name);
    // The same checks serve both kinds of box: a sunken one only swaps the two colours.
    std::uint8_t lit = OnGrey(box.Raised ? BrightWhite : Black);
    std::uint8_t shaded = OnGrey(box.Raised ? Black : BrightWhite);
    EXPECT_TRUE(ShowsCell(screen, box.Top, box.Left, "┌"_cp437, lit));
    EXPECT_TRUE(ShowsCell(screen, box.Bottom, box.Left, "└"_cp437, lit));
    EXPECT_TRUE(ShowsCell(screen, box.Top, box.Right, "┐"_cp437, shaded));
    EXPECT_TRUE(ShowsCell(screen, box.Bottom, box.Right, "┘"_cp437, shaded));
    // The corners are left out of both loops, since they have their own characters and were
    // checked above.
    for (int column = box.Left + 1; column < box.Right; ++column) {
      EXPECT_TRUE(ShowsCell(screen, box.Top, column, "─"_cp437, lit));
      EXPECT_TRUE(ShowsCell(screen, box.Bottom, column, "─"_cp437, shaded));
    }
    for (int row = box.Top + 1; row < box.Bottom; ++row) {
      EXPECT_TRUE(ShowsCell(screen, row, box.Left, "│"_cp437, lit));
      EXPECT_TRUE(ShowsCell(screen, row, box.Right, "│"_cp437, shaded));
    }
  }
}

TEST_F(GameScreensTest, LogoBoxCastsADarkGreyShadow) {
  ScreenModel screen = Board();
  // The shadow is the box moved one row down and one column right. The box covers rows 15 to 20
  // and columns 61 to 74, so the shadow shows in column 75 from row 16 and in row 21 from column
  // 62.
  for (int row = 16; row <= 20; ++row)
    EXPECT_TRUE(ShowsCell(screen, row, 75, "█"_cp437, OnGrey(DarkGrey))) << row;
  for (int column = 62; column <= 75; ++column)
    EXPECT_TRUE(ShowsCell(screen, 21, column, "▀"_cp437, OnGrey(DarkGrey))) << column;
  // The cells just before each end of the shadow and the one past its lower right corner stay
  // blank; a shadow that is too long or not shifted fails here.
  EXPECT_TRUE(ShowsCell(screen, 15, 75, " ", OnGrey(Black)));
  EXPECT_TRUE(ShowsCell(screen, 21, 61, " ", OnGrey(Black)));
  EXPECT_TRUE(ShowsCell(screen, 21, 76, " ", OnGrey(Black)));
}

TEST_F(GameScreensTest, BoardIsGreyInsideTheFrameAndLeavesTheLastRowsBlank) {
  // Whatever was on the screen before, the board clears it; only rows 1 to 23 are drawn.
  ScreenModel screen;
  // Every cell is first filled with yellow on blue, so a cell the board neither clears nor draws
  // would still show it.
  for (int row = 1; row <= ScreenRows; ++row)
    screen.PutAt(1, row, MakeAttribute(14, 1), std::string(ScreenColumns, '#'));
  Feed(screen, BoardScreen);
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 79; ++column)
      EXPECT_EQ(AttributeBackground(screen.Cell(column, row).Attribute), Grey)
          << row << ";" << column;
    EXPECT_TRUE(ShowsCell(screen, row, 80, " ", MakeAttribute(Grey, Black))) << row;
  }
  for (int row = 24; row <= 25; ++row)
    EXPECT_TRUE(ShowsText(screen, row, 1, std::string(ScreenColumns, ' '), MakeAttribute(7, 0)));
  // The board ends with ESC[0m, so whatever is sent next starts in grey on black and not in the
  // board's last colour.
  EXPECT_EQ(screen.CurrentAttribute(), MakeAttribute(Grey, Black));
}

// Chunks is the exact number of pieces. Opening and Ending are the first bytes of the first chunk
// and the last bytes of the last one, not whole chunks.
struct ScreenCase {
  const char* Name;
  StoredScreen Screen;
  std::size_t Chunks;
  std::string_view Opening;
  std::string_view Ending;
};

// Three tests run over this list: the seam rule, the interrupted output and the one write per
// chunk. A screen added here is covered by all three, and one that is split differently needs its
// count changed.
std::vector<ScreenCase> ScreenCases() {
  return {
      {"BoardScreen", BoardScreen, 19, "\x1b[40m\x1b[2J", "\x1b[0m"},
      {"GridScreen", GridScreen, 9, "\x1b[H\x1b[2H\x1b[3H\x1b[4H\x1b[5H",
       "\x1b[20H\x1b[21H\x1b[22H\x1b[23H\x1b[0m"},
      {"HighScoreHeader", HighScoreHeader, 6, "\x1b[40m\x1b[2J", "\x1b[21H\x1b[22H\x1b[0m"},
      {"MakeUpScreen", MakeUpScreen, 4, "\x1b[H\x1b[2H", "\x1b[22H\x1b[23H\x1b[0m"},
      {"FarewellScreen", FarewellScreen, 8, "\x1b[40m\x1b[2J", "\x1b[22H\x1b[23H\x1b[0m"},
  };
}

// Length of the colour sequence ("ESC[...m") at the front of a text, or 0.
std::size_t ColourSequenceAtFront(std::string_view text) {
  // For "\x1b[1;33;47mX" the search stops at the m at index 9 and the result is 10, the offset of
  // the X. A sequence with another final letter, or one cut off before its final letter, gives 0.
  if (!text.starts_with("\x1b[")) return 0;
  std::size_t end = text.find_first_not_of("0123456789;", 2);
  return end != std::string_view::npos && text[end] == 'm' ? end + 1 : 0;
}

// Whether a text begins with a cursor position to column 1 of a row ("ESC[rowH").
bool CursorPositionAtFront(std::string_view text) {
  if (!text.starts_with("\x1b[")) return false;
  // The semicolon is left out of the accepted characters on purpose of the check: "\x1b[5;5H"
  // stops at the semicolon and is refused. A position without a column means column 1, and a bare
  // "\x1b[H" passes too.
  std::size_t end = text.find_first_not_of("0123456789", 2);
  return end != std::string_view::npos && text[end] == 'H';
}

TEST_F(GameScreensTest, ChunksFollowTheSeamRule) {
  for (const ScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.Screen.size(), c.Chunks);
    EXPECT_TRUE(c.Screen.front().starts_with(c.Opening));
    EXPECT_TRUE(c.Screen.back().ends_with(c.Ending));
    for (std::size_t i = 0; i < c.Screen.size(); ++i) {
      std::string_view chunk = c.Screen[i];
      SCOPED_TRACE(i);
      EXPECT_LE(chunk.size(), 255u);
      // Each chunk but the last leaves the background black for whatever comes between; the last
      // one ends as its Ending says.
      if (i + 1 < c.Screen.size()) {
        EXPECT_TRUE(chunk.ends_with("\x1b[40m"));
      }
      // The first chunk has no seam in front of it, and i - 1 would wrap round for it.
      if (i == 0) continue;
      // There are two kinds of seam. A chunk that stops inside a row saves the cursor with ESC[s,
      // and the next must restore it with ESC[u before setting its colour. A chunk that stops at
      // the end of a row saves nothing, and the next sets its colour and then goes to the start of
      // a row.
      bool cutInsideRow = c.Screen[i - 1].ends_with("\x1b[s\x1b[40m");
      if (cutInsideRow) {
        ASSERT_TRUE(chunk.starts_with("\x1b[u"));
        // The three bytes of ESC[u are skipped. The colour has to be set again because the chunk
        // before ended by changing the background.
        EXPECT_GT(ColourSequenceAtFront(chunk.substr(3)), 0u);
      } else {
        std::size_t colour = ColourSequenceAtFront(chunk);
        ASSERT_GT(colour, 0u);
        EXPECT_TRUE(CursorPositionAtFront(chunk.substr(colour)));
      }
    }
  }
}

// What the seams are for: other output between two chunks (a time warning, a status line)
// may move the cursor and change the colour without spoiling the picture.
TEST_F(GameScreensTest, OutputBetweenChunksDoesNotSpoilThePicture) {
  for (const ScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.Name);
    ScreenModel straight;
    ScreenModel interrupted;
    for (std::string_view chunk : c.Screen) {
      straight.Feed(chunk);
      interrupted.Feed(chunk);
      // This moves the cursor to the last row and sets blinking red on blue, but prints nothing. A
      // chunk that relied on the cursor or colour left by the one before would therefore differ
      // from the straight copy. It sends no ESC[s, so a position saved by a chunk is still there
      // for the next one's ESC[u.
      interrupted.Feed("\x1b[25;70H\x1b[5;31;44m");
    }
    for (int row = 1; row <= 23; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column)
        ASSERT_TRUE(SameCells(straight, interrupted, row, column)) << row << ";" << column;
    }
  }
}

TEST_F(GameScreensTest, GridScreenOnTheBoardChangesNothing) {
  ScreenModel board = Board();
  // The copy takes over the board's cells, so any difference found below was made by the grid.
  // This shows that the grid agrees with the board; it would miss a border rewritten with the same
  // contents, which the next test catches.
  ScreenModel repainted = board;
  Feed(repainted, GridScreen);
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column)
      EXPECT_TRUE(SameCells(board, repainted, row, column)) << row << ";" << column;
  }
}

TEST_F(GameScreensTest, GridScreenWritesOnlyTheInsideOfTheGrid) {
  ScreenModel board = Board();
  ScreenModel screen;
  const std::uint8_t marker = MakeAttribute(14, 1);
  for (int row = 1; row <= ScreenRows; ++row)
    screen.PutAt(1, row, marker, std::string(ScreenColumns, '#'));
  Feed(screen, GridScreen);
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      // The outer border of the grid lies on rows 4 and 20 and columns 4 and 43 and must not be
      // written. The lines between the small boxes are inside and are repainted with the numbers.
      bool inside = row >= 5 && row <= 19 && column >= 5 && column <= 42;
      if (inside) {
        EXPECT_TRUE(SameCells(screen, board, row, column)) << row << ";" << column;
      } else {
        EXPECT_EQ(screen.Cell(column, row), (ScreenCell{'#', marker})) << row << ";" << column;
      }
    }
  }
}

// A turn on the board: the pick panel over the logo, the User Info box filled in, numbers
// picked, drawn and hit. The grid then makes every number plain again and leaves the rest.
TEST_F(GameScreensTest, GridScreenRestoresEveryCellAndKeepsPanelAndUserInfo) {
  SendScreen(BoardScreen);
  ScreenModel board = SimCallerScreen();
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "14;60H Choose 20 numbers ");
  SendText(EscPrefix + "20;60H ( )edraw  ( )uit  ");
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "5;63HJOHN SMITH");
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "6;73H58");
  // The whole score field, columns 60 to 76, turns blue first; the score is then written over it,
  // ending in column 75.
  SendText(EscPrefix + "11;60H" + EscPrefix + "1;33;44m" + std::string(17, ' '));
  SendText(EscPrefix + "11;68H" + EscPrefix + "1;33;44m  12,345");
  SendText(EscPrefix + "9;73H" + EscPrefix + "1;33;47m2");
  // Picked numbers are bright yellow on grey.
  for (int n : {1, 7, 33, 70, 80})
    SendText(EscPrefix + "1;33;47m" + EscPrefix + CellPos[n] + "H" + (n < 10 ? "0" : "") +
             std::to_string(n));
  // Numbers drawn without being picked are bright white on blue; none of these three is among the
  // picks above.
  for (int n : {10, 41, 71})
    SendText(EscPrefix + "1;37;44m" + EscPrefix + CellPos[n] + "H" + std::to_string(n));
  // 7 and 80 were picked above, so these writes replace the pick colour with the blinking yellow
  // on blue of a hit.
  for (int n : {7, 80})
    SendText(EscPrefix + "5;33;44m" + EscPrefix + CellPos[n] + "H" + (n < 10 ? "0" : "") +
             std::to_string(n) + EscPrefix + "0m");
  ScreenModel played = SimCallerScreen();
  // Number 1 is at column 5, row 5 and was picked, so it must look different now. Without this
  // check the test could pass although none of the turn had reached the screen.
  ASSERT_NE(played.Cell(5, 5), board.Cell(5, 5));

  SendScreen(GridScreen);
  ScreenModel reset = SimCallerScreen();
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      bool inGrid = row >= 5 && row <= 19 && column >= 5 && column <= 42;
      const ScreenModel& expected = inGrid ? board : played;
      EXPECT_TRUE(SameCells(reset, expected, row, column)) << row << ";" << column;
    }
  }
  // The loop only compares with the screen before the reset, so it would also accept a panel or
  // score that was never shown. These two lines check the texts themselves.
  EXPECT_TRUE(ShowsText(reset, 14, 60, " Choose 20 numbers ", OnGrey(BrightWhite)));
  EXPECT_TRUE(ShowsText(reset, 11, 68, "  12,345", MakeAttribute(BrightYellow, 1)));
}

// Every write to the console, as the door made it.
std::vector<std::string> ConsoleWrites;

// The simulated platform with its console's writes recorded one by one.
void RecordConsoleWrites() {
  ConsoleWrites.clear();
  // Only the console output of the installed platform is replaced; its other operations stay. The
  // replacement does not pass the text on, so a screen that is to be read from the simulated
  // console must be read before this is called.
  PlatformOps ops = InstalledPlatform();
  ops.ConsoleOutput = [](std::string_view text) { ConsoleWrites.emplace_back(text); };
  InstallPlatform(ops);
}

TEST_F(GameScreensTest, StoredScreensGoOutOneTextPerChunk) {
  for (const ScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.Name);
    RecordConsoleWrites();
    SendScreen(c.Screen);
    // An ASSERT, because the loop below indexes the writes by chunk number and would run past the
    // end if there were fewer.
    ASSERT_EQ(ConsoleWrites.size(), c.Screen.size());
    for (std::size_t i = 0; i < c.Screen.size(); ++i) EXPECT_EQ(ConsoleWrites[i], c.Screen[i]);
  }
}

TEST_F(GameScreensTest, InstructionsScreenReplacesTheBoard) {
  const std::pair<int, const char*> lines[] = {
      {3, "Welcome to Tolvex! It is played just like Reno Keno. The screen is split"},
      {4, "into 3 sections. To the left is the Number Grid. There are numbers from 1 to"},
      {5, "80. The middle section shows the Pay Off list. And the right section is the"},
      {6, "User information section. At the bottom of the Main Menu are 4 options. "},
      {8, "(I)nstructions - Brings up this Screen"},
      {9, "(H)igh Scores  - Displays the High Score Bulletin"},
      {10, "(S)tart Game   - Starts the game"},
      {11, "(Q)uit         - Exits the game immediately"},
      {13, "Playing the game is quite simple. When you hit \"S\" your current score and"},
      {14, "User information is displayed on the right. Now, simply type in the numbers"},
      {15, "(between 1 and 80) you think the computer will pick. You can pick up to 20"},
      {16, "numbers. When you select a number and hit Enter that number will turn yellow"},
      {17, "on the grid above. If you make a mistake you can \"U\"ndo the last selection"},
      {18, "by hitting \"U\". Once you have selected 20 numbers you will be prompted to "},
      {19, "hit \"S\". Sit back and watch the computer select 20 random numbers and see"},
      {20, "how many you matched. Your payoff is determined by the table shown in the "},
      {21, "middle section of the screen. You get 10 turns to get as many points as "},
      {22, "possible. If you do not want to select 20 numbers each turn you may hit \"S\""},
      {23, "at any time to (S)tart Computer picks immediately. Good Luck! - Press Enter"},
  };
  // The board goes out first, so that any part of it the instructions fail to clear shows up in
  // the checks below.
  SendScreen(BoardScreen);
  ShowInstructions();
  ScreenModel screen = SimCallerScreen();
  const std::uint8_t onBlack = MakeAttribute(BrightWhite, Black);
  EXPECT_TRUE(ShowsText(screen, 1, 31, "Tolvex Instructions", MakeAttribute(BrightYellow, Black)));
  EXPECT_EQ(screen.RowText(1, 1, 30), std::string(30, ' '));
  for (const auto& [row, text] : lines) {
    EXPECT_TRUE(ShowsText(screen, row, 1, text, onBlack));
    // Some of the texts end in a space, which counts towards the length; the rest of the row up to
    // column 80 must be blank.
    std::size_t length = std::string_view(text).size();
    EXPECT_EQ(screen.RowText(row, static_cast<int>(length) + 1), std::string(80 - length, ' '))
        << row;
  }
  for (int row : {2, 7, 12, 24, 25}) {
    EXPECT_TRUE(ShowsText(screen, row, 1, std::string(ScreenColumns, ' '), onBlack)) << row;
  }

  // The second call is only there to count writes, and recording starts after the screen has been
  // checked. The 19 lines and two further writes make 21.
  RecordConsoleWrites();
  ShowInstructions();
  ASSERT_EQ(ConsoleWrites.size(), 2 + std::size(lines));
  // The colour is reset before the screen is cleared, because clearing fills the screen with the
  // current background.
  EXPECT_EQ(ConsoleWrites[0], "\x1b[0m\x1b[2J");
}

}  // namespace
