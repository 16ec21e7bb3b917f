// The make-up dialogue as the caller sees it over the board: the days listed, the prompt, each
// message, the choice of a day, and the grid repainted afterwards.
#include "door/records/make_up_days.h"

#include <gtest/gtest.h>

#include "door/board/game_screens.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/time_limit.h"
#include "door/records/player_file.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

constexpr std::uint8_t BlackOnCyan = MakeAttribute(0, 3);
constexpr std::uint8_t WhiteOnCyan = MakeAttribute(15, 3);
constexpr std::uint8_t RedOnCyan = MakeAttribute(4, 3);

// The board on day `day` of March 1994 for a caller with these day marks.
void OpenOnDay(int day, const std::string& marks) {
  StartSimulation(1994, 3, day, 14, 5, 0);
  SetCaller("CAROL", "C");
  BuildCellTable();
  GetDateTexts();
  EndMinute = 14 * 60 + 5 + 60;
  CallerDays = marks;
  SendScreen(BoardScreen);
}

std::string Marks(std::string_view played) {
  std::string marks(31, 'O');
  marks.replace(0, played.size(), played);
  return marks;
}

// What the caller saw just before the last prompt for a day came up again: the message.
ScreenModel ScreenAtLastMessage() {
  std::string bytes = SimConsoleBytes();
  ScreenModel screen;
  screen.Feed(bytes.substr(0, bytes.rfind("\x1b[1;37;46m\x1b[16;10H Which day")));
  return screen;
}

TEST(MakeUpDaysTest, DayTenListsPlayedDaysInBlackAndOpenOnesInWhite) {
  OpenOnDay(10, Marks("XXOXXXOXXX"));
  EXPECT_TRUE(RunUntilIdle(MakeUpDays));
  ScreenModel screen = SimCallerScreen();
  EXPECT_EQ(screen.RowText(7, 10, 35), "Make-Up Days for: March   ");
  EXPECT_EQ(screen.RowText(8, 11, 34), "X - Available   X - Used");
  EXPECT_EQ(screen.Cell(11, 8).Attribute, WhiteOnCyan);
  EXPECT_EQ(screen.Cell(27, 8).Attribute, BlackOnCyan);
  EXPECT_EQ(screen.RowText(10, 10, 37), " 1   2   3   4   5   6   7  ");
  EXPECT_EQ(screen.RowText(11, 10, 37), " 8   9   10                 ");
  const int columns[] = {11, 15, 19, 23, 27, 31, 35};
  for (int k = 1; k <= 10; ++k) {
    int row = 10 + (k - 1) / 7;
    int column = columns[(k - 1) % 7];
    bool open = k == 3 || k == 7;
    EXPECT_EQ(screen.Cell(column, row).Attribute, open ? WhiteOnCyan : BlackOnCyan) << k;
  }
  EXPECT_EQ(screen.RowText(16, 10, 36), "Would you like to Make-Up a");
  EXPECT_EQ(screen.RowText(17, 10, 28), "Day or Quit? [M/Q]:");
  // The frame is sunken: dark on the top and left, lit on the right and bottom.
  EXPECT_EQ(screen.Cell(8, 6).Character, 0xDA);
  EXPECT_EQ(screen.Cell(20, 6).Attribute, BlackOnCyan);
  EXPECT_EQ(screen.Cell(39, 12).Attribute, WhiteOnCyan);
  EXPECT_EQ(screen.Cell(20, 18).Attribute, WhiteOnCyan);
}

TEST(MakeUpDaysTest, DayThirtyOneEndsOnRowFourteen) {
  OpenOnDay(31, Marks(std::string(31, 'X')));
  EXPECT_TRUE(RunUntilIdle(MakeUpDays));
  EXPECT_EQ(SimCallerScreen().RowText(14, 10, 37), " 29  30  31                 ");
}

TEST(MakeUpDaysTest, QuitLeavesWithQAndTheGridRepainted) {
  OpenOnDay(10, Marks("XXOXXXOXXX"));
  const ScreenModel board = SimCallerScreen();
  TypeKeys("xQ");
  EXPECT_EQ(RunUntilEnd(MakeUpDays), std::nullopt);
  EXPECT_EQ(LastKey, "Q");
  EXPECT_FALSE(MakeUpChosen);
  ScreenModel screen = SimCallerScreen();
  for (int row = 5; row <= 19; ++row)
    EXPECT_EQ(screen.RowText(row, 5, 42), board.RowText(row, 5, 42)) << row;
}

TEST(MakeUpDaysTest, NothingToMakeUpEndsAsIfQuit) {
  // Day 1 after the first game: only day 1, played.
  OpenOnDay(1, Marks("X"));
  TypeKeys("m");
  EXPECT_EQ(RunUntilEnd(MakeUpDays), std::nullopt);
  EXPECT_EQ(LastKey, "Q");
  EXPECT_FALSE(MakeUpChosen);
  std::string bytes = SimConsoleBytes();
  ScreenModel told;
  told.Feed(bytes.substr(0, bytes.rfind(GridScreen.front())));
  EXPECT_EQ(told.RowText(10, 10, 37), " 1                          ");
  EXPECT_EQ(told.Cell(11, 10).Attribute, BlackOnCyan);
  EXPECT_EQ(told.RowText(16, 10, 38), "  You have none to make up!  ");
  EXPECT_EQ(told.Cell(12, 16).Attribute, RedOnCyan);
  EXPECT_EQ(told.RowText(17, 10, 38), std::string(29, ' '));
  EXPECT_EQ(SimElapsedMs(), 2500);
}

TEST(MakeUpDaysTest, EveryWrongEntryIsToldAndAnOpenDayIsChosen) {
  struct Case {
    const char* Keys;
    const char* Message;
  };
  const Case wrong[] = {
      {"4\r", " That day has been played!  "}, {"11\r", " Invalid Date. Try again.   "},
      {"0\r", " Invalid Date. Try again.   "}, {"3a\r", " Invalid Date. Try again.   "},
      {"\r", " Invalid Date. Try again.   "},  {"32\r", " Invalid Date. Try again.   "},
  };
  for (const Case& c : wrong) {
    OpenOnDay(10, Marks("XXOXXXOXXX"));
    TypeKeys(std::string("m") + c.Keys);
    EXPECT_TRUE(RunUntilIdle(MakeUpDays)) << c.Keys;
    ScreenModel told = ScreenAtLastMessage();
    EXPECT_EQ(told.RowText(16, 10, 37), c.Message) << c.Keys;
    EXPECT_EQ(told.Cell(11, 16).Attribute, RedOnCyan) << c.Keys;
    EXPECT_EQ(told.RowText(17, 10, 37), std::string(28, ' ')) << c.Keys;
    EXPECT_FALSE(MakeUpChosen) << c.Keys;
    // Back at the prompt.
    ScreenModel prompt = SimCallerScreen();
    EXPECT_EQ(prompt.RowText(16, 10, 36), " Which day would you like  ");
    EXPECT_EQ(prompt.RowText(17, 10, 36), "     to make up =>         ");
  }

  OpenOnDay(10, Marks("XXOXXXOXXX"));
  TypeKeys("m4\r3\r");
  EXPECT_EQ(RunUntilEnd(MakeUpDays), std::nullopt);
  EXPECT_EQ(LastKey, "\r");
  EXPECT_TRUE(MakeUpChosen);
  EXPECT_TRUE(HasRecord);
  EXPECT_EQ(CallerDays, Marks("XXXXXXOXXX"));
}

TEST(MakeUpDaysTest, TheEntryTakesABlankFirstAndShowsEveryKey) {
  OpenOnDay(10, Marks("XXOXXXOXXX"));
  TypeKeys(std::string("m\b\b 7", 5));
  EXPECT_TRUE(RunUntilIdle(MakeUpDays));
  ScreenModel screen = SimCallerScreen();
  // Backspace on an empty entry changed nothing; the entry shows from column 29.
  EXPECT_EQ(screen.RowText(17, 10, 31), "     to make up =>  7 ");
  EXPECT_EQ(screen.Cell(29, 17).Attribute, WhiteOnCyan);

  OpenOnDay(10, Marks("XXOXXXOXXX"));
  TypeKeys(std::string("m 7\r", 4));
  EXPECT_EQ(RunUntilEnd(MakeUpDays), std::nullopt);
  EXPECT_EQ(CallerDays, Marks("XXOXXXXXXX"));
}

// The entry is echoed only as far as the messages blank it (columns 29 to 37), so that a long
// one neither runs over the board beside the box nor stays beside the next prompt; it is kept
// whole, up to the longest text the door holds, for the check.
TEST(MakeUpDaysTest, ALongEntryStaysInsideTheBoxAndIsKeptForTheCheck) {
  struct Case {
    std::string Keys;
    const char* Shown;  // row 17, columns 29 to 38
    bool Chosen;        // day 7 chosen
  };
  const Case cases[] = {
      {"123456789012345", "123456789 ", false},
      {"123456789012345\b\b\b\b\b\b", "123456789 ", false},
      {"1234567890\b\b", "12345678  ", false},
      {"0000000000007\r", "", true},
      {"12345678901234567890\r", "          ", false},
      {std::string(254, '0') + "7\r", "", true},
      {std::string(255, '0') + "7\r", "          ", false},  // the 7 is past the longest text
  };
  for (const Case& c : cases) {
    OpenOnDay(10, Marks("XXOXXXOXXX"));
    const ScreenModel board = SimCallerScreen();
    TypeKeys("m" + c.Keys);
    const std::string label = c.Keys.substr(0, 20);
    if (c.Chosen) {
      EXPECT_EQ(RunUntilEnd(MakeUpDays), std::nullopt) << label;
      EXPECT_EQ(CallerDays, Marks("XXOXXXXXXX")) << label;
    } else {
      EXPECT_TRUE(RunUntilIdle(MakeUpDays)) << label;
    }
    EXPECT_EQ(MakeUpChosen, c.Chosen) << label;
    ScreenModel screen = SimCallerScreen();
    // Beside the box, the board is as it was.
    for (int row = 1; row <= 18; ++row)
      EXPECT_EQ(screen.RowText(row, 40, 80), board.RowText(row, 40, 80)) << label << " " << row;
    if (c.Chosen) continue;
    EXPECT_EQ(screen.RowText(17, 29, 38), c.Shown) << label;
    for (int row = 19; row <= 25; ++row)
      EXPECT_EQ(screen.RowText(row), board.RowText(row)) << label << " " << row;
  }
}

}  // namespace
