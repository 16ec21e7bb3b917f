// The time limit: the minutes left on the status bar and the board, the three warnings, time
// up, and the sysop's status bar; the clock and date texts.
#include "door/caller/time_limit.h"

#include <gtest/gtest.h>

#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/startup/drop_file.h"
#include "platform/text/cp437.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr std::uint8_t YellowOnGrey = MakeAttribute(14, 7);
constexpr std::uint8_t WhiteOnGrey = MakeAttribute(15, 7);
constexpr std::uint8_t BlackOnGrey = MakeAttribute(0, 7);

class TimeLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    InitOutput();
    LocalMode = true;
    // Ten minutes allowed at 14:05.
    EndMinute = 14 * 60 + 5 + 10;
  }

  // Runs CheckTimeLeft at a moment; the exit code when it ended the program.
  std::optional<int> CheckAt(int hour, int minute) {
    SetSimTime(hour, minute);
    return RunUntilEnd(CheckTimeLeft);
  }

  // The warnings the caller saw: what row 22 showed from column 60 each time a wipe (black on
  // grey at 22;60) began.
  static std::vector<std::string> WarningsShown() {
    const std::string wipe = "\x1b[0;30;47m\x1b[22;60H";
    const std::string& bytes = SimConsoleBytes();
    std::vector<std::string> shown;
    for (std::size_t at = bytes.find(wipe); at != std::string::npos;
         at = bytes.find(wipe, at + 1)) {
      ScreenModel screen;
      screen.Feed(std::string_view(bytes).substr(0, at));
      std::string text = screen.RowText(22, 60, 79);
      text.erase(text.find_last_not_of(' ') + 1);
      shown.push_back(text);
    }
    return shown;
  }
};

TEST_F(TimeLimitTest, ClockAndDateTexts) {
  SetSimTime(9, 7);
  std::string hhmm;
  GetClockTexts(hhmm);
  EXPECT_EQ(hhmm, "0907");
  EXPECT_EQ(ClockText, "09:07");
  GetDateTexts();
  EXPECT_EQ(DateText, "03-05-1994");
  EXPECT_EQ(MonthName, "March");
}

TEST_F(TimeLimitTest, MonthNamesAreTheDoorsOwn) {
  const char* names[] = {"January", "Febrary", "March",     "April",   "May",      "June",
                         "July",    "August",  "September", "October", "November", "December"};
  for (int month = 1; month <= 12; ++month) {
    StartSimulation(2026, month, 28);
    GetDateTexts();
    EXPECT_EQ(MonthName, names[month - 1]);
    EXPECT_EQ(DateText.substr(0, 2), (month < 10 ? "0" : "") + std::to_string(month));
  }
}

TEST_F(TimeLimitTest, MinutesLeftEndTwoMinutesBeforeEndMinute) {
  EXPECT_FALSE(CheckAt(14, 5).has_value());
  EXPECT_EQ(MinutesLeftText, "8");
  EXPECT_EQ(ConsoleScreen().RowText(25, 42, 43), "8 ");
  EXPECT_EQ(ConsoleScreen().Cell(42, 25).Attribute, YellowOnGrey);
}

TEST_F(TimeLimitTest, TimeUpWithTheBoardShownEndsTheVisit) {
  BoardShown = true;
  auto end = CheckAt(14, 13);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(22, 60, 77), "Sorry. Time is up!");
  EXPECT_EQ(caller.Cell(60, 22).Attribute, MakeAttribute(4, 7));
  EXPECT_EQ(SimElapsedMs() % 60000, 3000);  // the three-second pause before the end
}

TEST_F(TimeLimitTest, NegativeTimeLeftCountsAsTimeUp) {
  BoardShown = true;
  auto end = CheckAt(14, 14);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(MinutesLeftText, "-1");
}

// Away from the board (the menu, the instructions, the high scores, a question) time is up
// all the same: the caller is told and the visit ends.
TEST_F(TimeLimitTest, WithoutTheBoardTimeUpEndsTheVisitToo) {
  EXPECT_FALSE(CheckAt(14, 12).has_value());
  EXPECT_EQ(SimConsoleBytes(), "");
  auto end = CheckAt(14, 20);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(MinutesLeftText, "-7");
  EXPECT_EQ(ConsoleScreen().RowText(25, 42, 44), "-7 ");
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(22, 60, 77), "Sorry. Time is up!");
  EXPECT_EQ(caller.Cell(60, 22).Attribute, MakeAttribute(4, 7));
  // The User Info box is not on the screen: no time is written into it.
  EXPECT_EQ(caller.RowText(6, 73, 76), "    ");
}

TEST_F(TimeLimitTest, WarningsComeInOrderOnceEach) {
  BoardShown = true;
  for (int minute = 5; minute <= 12; ++minute) ASSERT_FALSE(CheckAt(14, minute).has_value());
  EXPECT_EQ(WarningsShown(), (std::vector<std::string>{"Three Minutes Left!", "Two Minutes Left!",
                                                       "One Minute Left!!"}));
  // Each is wiped after its two seconds: the row is blank again, in black on grey.
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(22, 60, 79), std::string(20, ' '));
  EXPECT_EQ(caller.Cell(60, 22).Attribute, BlackOnGrey);
  EXPECT_TRUE(WarnedThree && WarnedTwo && WarnedOne);
}

TEST_F(TimeLimitTest, AJumpFromFourToTwoShowsOnlyTheTwoMinuteWarning) {
  BoardShown = true;
  CheckAt(14, 9);   // 4 left
  CheckAt(14, 11);  // 2 left
  EXPECT_EQ(WarningsShown(), std::vector<std::string>{"Two Minutes Left!"});
}

TEST_F(TimeLimitTest, AValueOfThreeAlreadyShownBeforeTheBoardNeverWarns) {
  CheckAt(14, 10);  // 3 left, board not shown
  BoardShown = true;
  CheckAt(14, 10);  // unchanged: no warning
  CheckAt(14, 11);  // 2 left
  EXPECT_EQ(WarningsShown(), std::vector<std::string>{"Two Minutes Left!"});
}

TEST_F(TimeLimitTest, WarningHoldsForTwoSecondsAndTheOneMinuteWarningRingsTwice) {
  BoardShown = true;
  CheckAt(14, 10);
  EXPECT_EQ(SimElapsedMs() % 60000, 2000);
  CheckAt(14, 12);
  // 2000 ms after the bell and 100 ms between the two bells.
  EXPECT_EQ(SimElapsedMs() % 60000, 2100);
}

TEST_F(TimeLimitTest, BoardFieldShowsTheMinutesAndTheCursorGoesBack) {
  BoardShown = true;
  EndMinute = 14 * 60 + 5 + 12;
  SendText(EscPrefix + "22;17H");
  CheckAt(14, 5);  // 10 left
  CheckAt(14, 6);  // 9 left: the 0 of 10 must not stay
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(6, 73, 76), "9   ");
  EXPECT_EQ(caller.Cell(73, 6).Attribute, BlackOnGrey);
  EXPECT_EQ(caller.CursorRow(), 22);
  EXPECT_EQ(caller.CursorColumn(), 17);
  EXPECT_EQ(caller.CurrentAttribute(), YellowOnGrey);
}

TEST_F(TimeLimitTest, UnchangedMinuteDoesNoOutputAndCountsNothing) {
  CheckAt(14, 5);
  std::string before = SimConsoleBytes();
  InactivityCount = 0;
  SetSimTime(14, 5, 40);
  RunUntilEnd(CheckTimeLeft);
  EXPECT_EQ(SimConsoleBytes(), before);
  EXPECT_EQ(InactivityCount, 0);
}

TEST_F(TimeLimitTest, StatusBarForALocalCaller) {
  CallerInfo.FirstName = "JOHN";
  CallerInfo.LastName = "SMITH";
  CheckAt(14, 5);
  ShowStatusBar();
  const ScreenModel& local = ConsoleScreen();
  EXPECT_EQ(local.RowText(24, 4, 17), "Current Player");
  EXPECT_EQ(local.Cell(4, 24).Attribute, WhiteOnGrey);
  EXPECT_EQ(local.RowText(24, 23, 79),
            std::string("│  ───════  Tolvex ver 1.0  ════───  │ [Alt-C] Chat"_cp437) +
                std::string(79 - 73, ' '));
  EXPECT_EQ(local.Cell(23, 24).Attribute, BlackOnGrey);
  EXPECT_EQ(local.Cell(26, 24).Attribute, YellowOnGrey);
  EXPECT_EQ(local.RowText(25, 6, 15), "JOHN SMITH");
  EXPECT_EQ(local.Cell(6, 25).Attribute, YellowOnGrey);
  EXPECT_EQ(local.RowText(25, 23, 47), std::string("│  Time Remaining: 8   "_cp437) + "  ");
  EXPECT_EQ(local.RowText(25, 48, 58), "Baud: Local");
  EXPECT_EQ(local.RowText(25, 60, 78), std::string("│ [Alt-X] Exit Chat"_cp437));
  EXPECT_EQ(local.Cell(1, 24).Attribute, WhiteOnGrey);
  EXPECT_EQ(local.Cell(80, 24).Attribute, MakeAttribute(7, 0));  // column 80 is not the bar's
  // The bar is the sysop's alone.
  EXPECT_EQ(SimConsoleBytes(), "");
}

TEST_F(TimeLimitTest, StatusBarSpeedTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"1920", "19200"}, {"1440", "14400"}, {"2400", "2400 "}, {"3840", "3840 "}};
  for (const auto& [speed, shown] : cases) {
    LocalMode = false;
    CallerInfo.SpeedText = speed;
    ShowStatusBar();
    EXPECT_EQ(ConsoleScreen().RowText(25, 54, 58), shown) << speed;
  }
}

TEST_F(TimeLimitTest, StatusBarStartsAnOverlongNameAtTheLeftEdge) {
  CallerInfo.FirstName = "BARTHOLOMEW-ALEXANDER";
  CallerInfo.LastName = "VANDERSTRAATEN";
  ShowStatusBar();
  EXPECT_EQ(ConsoleScreen().RowText(25, 1, 11), "BARTHOLOMEW");
}

// A terminal that keeps 24 rows gets one row, 24, with the caller's name, the time remaining,
// the baud rate and the chat key; the 25th row, which it never shows, is left blank.
TEST_F(TimeLimitTest, OnATerminalOf24RowsTheBarTakesOneRow) {
  SetSimConsoleRows(24);
  CallerInfo.FirstName = "JOHN";
  CallerInfo.LastName = "SMITH";
  CheckAt(14, 5);
  ShowStatusBar();
  const ScreenModel& local = ConsoleScreen();
  EXPECT_EQ(local.RowText(24, 1, 79),
            std::string(" JOHN SMITH           │ Time Remaining: 8     │ Baud: Local │ "
                        "[Alt-C] Chat     "_cp437));
  EXPECT_EQ(local.Cell(2, 24).Attribute, YellowOnGrey);
  EXPECT_EQ(local.Cell(23, 24).Attribute, BlackOnGrey);
  EXPECT_EQ(local.Cell(25, 24).Attribute, WhiteOnGrey);
  EXPECT_EQ(local.Cell(41, 24).Attribute, YellowOnGrey);
  EXPECT_EQ(local.Cell(63, 24).Attribute, YellowOnGrey);
  EXPECT_EQ(local.Cell(64, 24).Attribute, WhiteOnGrey);
  EXPECT_EQ(local.RowText(25), std::string(80, ' '));
  EXPECT_EQ(local.Cell(1, 25).Attribute, MakeAttribute(7, 0));

  // The minutes change where this bar shows them.
  CheckAt(14, 6);
  EXPECT_EQ(local.RowText(24, 41, 42), "7 ");
  // An open chat shows the key that closes it.
  ChatOpen = true;
  FitStatusBar();
  EXPECT_EQ(local.RowText(24, 61, 79), std::string("│ [Alt-X] Exit Chat"_cp437));
  EXPECT_EQ(SimConsoleBytes(), "");
}

// The sysop resizes the terminal: at the next pass of a key wait the bar fits the rows shown,
// two rows at 25, one at 24; a long name is cut before the first bar line.
TEST_F(TimeLimitTest, TheBarFollowsTheTerminalsRows) {
  CallerInfo.FirstName = "BARTHOLOMEW-ALEXANDER";
  CallerInfo.LastName = "VANDERSTRAATEN";
  CheckAt(14, 5);
  FitStatusBar();
  EXPECT_EQ(ConsoleScreen().RowText(24), std::string(80, ' '));  // no bar drawn yet
  ShowStatusBar();
  EXPECT_EQ(ConsoleScreen().RowText(24, 4, 17), "Current Player");
  SetSimConsoleRows(24);
  CheckTimeLeft();
  EXPECT_EQ(ConsoleScreen().RowText(24, 1, 23), std::string(" BARTHOLOMEW-ALEXANDE │"_cp437));
  EXPECT_EQ(ConsoleScreen().RowText(25), std::string(80, ' '));
  SetSimConsoleRows(25);
  CheckTimeLeft();
  EXPECT_EQ(ConsoleScreen().RowText(24, 4, 17), "Current Player");
  EXPECT_EQ(ConsoleScreen().RowText(25, 48, 58), "Baud: Local");
  EXPECT_EQ(SimConsoleBytes(), "");
}

}  // namespace
