// The sysop's chat window, opened by Alt-C at a prompt of a remote caller's: who types in which
// colour on both screens, where the cursor goes at the window's edges, and how the chat ends.
#include "door/caller/chat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "door/board/game_screens.h"
#include "door/board/pick_panel.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "platform/text/cp437.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

const std::string AltC("\0.", 2);
const std::string AltX("\0-", 2);

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    InitOutput();
    EndMinute = 14 * 60 + 5 + 60;
    CallerInfo.FirstName = "JANE";
    CallerInfo.LastName = "DOE";
    AttachSimLine(1);
    std::uint16_t result = 0;
    ComOpen(1, result);
    ASSERT_EQ(result, 0);
    // The cursor stands where a prompt left it.
    SendText(EscPrefix + "22;17H");
  }

  // Opens the chat and lets the sysop type; stops when nothing more is typed.
  void ChatWithTheSysopTyping(const std::string& keys) {
    TypeKeys(AltC + keys);
    EXPECT_TRUE(RunUntilIdle(GetCallerKey));
  }

  ScratchDir dir_;
};

TEST_F(ChatTest, TheCallersTextIsBlackAndTheSysopsYellowOnBothScreens) {
  TypeKeys(AltC);
  SimLineSendAfter(100, "hi");
  TypeKeysAfter(200, "yo");
  EXPECT_TRUE(RunUntilIdle(GetCallerKey));
  for (const ScreenModel& screen : {ConsoleScreen(), SimLineScreen()}) {
    EXPECT_EQ(screen.RowText(12, 62, 74), " Chat Window ");
    EXPECT_EQ(screen.Cell(62, 12).Attribute, MakeAttribute(10, 7));
    EXPECT_EQ(screen.RowText(13, 59, 78), "hiyo" + std::string(16, ' '));
    EXPECT_EQ(screen.Cell(59, 13).Attribute, MakeAttribute(0, 7));
    EXPECT_EQ(screen.Cell(60, 13).Attribute, MakeAttribute(0, 7));
    EXPECT_EQ(screen.Cell(61, 13).Attribute, MakeAttribute(14, 7));
    EXPECT_EQ(screen.Cell(62, 13).Attribute, MakeAttribute(14, 7));
    EXPECT_EQ(screen.Cell(78, 21).Attribute, MakeAttribute(15, 7));
  }
}

TEST_F(ChatTest, TheCursorKeepsToTheWindow) {
  struct Case {
    std::string Keys;  // typed by the sysop after Alt-C
    int Column, Row;   // where the cursor is then
    const char* What;
  };
  const std::string row(20, 'x');
  const Case cases[] = {
      {"abc", 62, 13, "typing moves right"},
      {row, 59, 14, "the 20th character goes on at the next row"},
      {"a\r", 59, 14, "Enter on row 13"},
      {"\r\r\r\r\r\r", 59, 19, "Enter on rows 13 to 18"},
      {"\r\r\r\r\r\r\r", 59, 20, "Enter on row 19"},
      {"\r\r\r\r\r\r\r\r", 59, 13, "Enter on row 20 clears the window"},
      {row + row + row + row + row + row + row + row + "ab", 61, 21, "wrapped down to row 21"},
      {row + row + row + row + row + row + row + row + row, 59, 13, "past the end of row 21"},
      {row + row + row + row + row + row + row + row + "a\r", 59, 13, "Enter on row 21"},
      {"ab\b", 60, 13, "Backspace"},
      {"\b\b", 59, 13, "Backspace at column 59 stays"},
  };
  for (const Case& c : cases) {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    SetUp();
    ChatWithTheSysopTyping(c.Keys);
    EXPECT_EQ(ConsoleCursorColumn(), c.Column) << c.What;
    EXPECT_EQ(ConsoleCursorRow(), c.Row) << c.What;
    // Nothing of the chat ever goes below the window.
    EXPECT_EQ(ConsoleScreen().RowText(22, 59, 78), std::string(20, ' ')) << c.What;
  }
}

TEST_F(ChatTest, BackspaceBlanksTheCharacterSteppedBackTo) {
  ChatWithTheSysopTyping("ab\b");
  EXPECT_EQ(ConsoleScreen().RowText(13, 59, 61), "a  ");
  EXPECT_EQ(SimLineScreen().RowText(13, 59, 61), "a  ");

  // The caller's DEL is a Backspace too.
  StartSimulation(1994, 3, 5, 14, 5, 0);
  SetUp();
  TypeKeys(AltC);
  SimLineSendAfter(100, "cd\x7f");
  EXPECT_TRUE(RunUntilIdle(GetCallerKey));
  EXPECT_EQ(ConsoleScreen().RowText(13, 59, 61), "c  ");
  EXPECT_EQ(ConsoleCursorColumn(), 60);
}

TEST_F(ChatTest, TheCallersControlCharactersAndEscapeSequencesShowNothing) {
  TypeKeys(AltC);
  SimLineSendAfter(100, std::string("a\x1b\n\x01\0\x1b[Ab", 9));
  EXPECT_TRUE(RunUntilIdle(GetCallerKey));
  EXPECT_EQ(ConsoleScreen().RowText(13, 59, 62), "ab  ");
  EXPECT_EQ(ConsoleCursorColumn(), 61);
  EXPECT_EQ(ConsoleCursorRow(), 13);
}

TEST_F(ChatTest, AnotherExtendedKeyShowsNothingAndTheChatGoesOn) {
  ChatWithTheSysopTyping(std::string("\0H", 2) + "z");
  EXPECT_EQ(ConsoleCursorColumn(), 60);
  EXPECT_EQ(ConsoleScreen().RowText(13, 59, 60), "z ");
  EXPECT_EQ(ScanCode, "H");
}

// The sysop's control keys (a lone ESC, Tab, Ctrl-L, BEL, Ctrl-N) show nothing: both screens
// keep the same cells and the same cursor, and the caller's terminal rings no bell, so that
// what either side types next lands in the window on both.
TEST_F(ChatTest, TheSysopsControlKeysShowNothingAndBothScreensStayAlike) {
  TypeKeys(AltC);
  TypeKeysAfter(100,
                "a\x1b\t\x0c\x07\x0e"
                "b");
  SimLineSendAfter(200, "c");
  EXPECT_TRUE(RunUntilIdle(GetCallerKey));
  const ScreenModel& console = ConsoleScreen();
  const ScreenModel caller = SimLineScreen();
  EXPECT_EQ(console.RowText(13, 59, 62), "abc ");
  for (int row = 1; row <= ScreenRows - 2; ++row)
    EXPECT_EQ(caller.RowText(row), console.RowText(row)) << "row " << row;
  for (int column = 59; column <= 62; ++column)
    EXPECT_EQ(caller.Cell(column, 13), console.Cell(column, 13)) << "column " << column;
  EXPECT_EQ(caller.CursorColumn(), console.CursorColumn());
  EXPECT_EQ(caller.CursorRow(), console.CursorRow());
  EXPECT_EQ(caller.BellCount(), 0);
  EXPECT_EQ(SimLineOutput().find_first_of("\t\x0c\x07\x0e"), std::string::npos);
  EXPECT_EQ(SimLineOutput().find("\x1b\x1b"), std::string::npos);
}

// The screen a chat may be opened on, and the prompt the caller was answering there.
struct OpenedOn {
  const char* Name;
  std::function<void()> Draw;
};

std::vector<OpenedOn> ScreensAChatOpensOn() {
  auto board = [](std::string_view prompt) {
    return [prompt] {
      SendScreen(BoardScreen);
      SendText(EscPrefix + "22;4H" + EscPrefix + "1;33;47m" + std::string(prompt));
    };
  };
  return {
      {"the main menu", board("(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit")},
      {"the quit question", board("Would you like to see the High Scores? [Y/N]")},
      {"the next-turn prompt", board("  Press Enter when ready for Next turn.")},
      {"the instructions", [] { ShowInstructions(); }},
      {"a game's pick panel",
       [] {
         SendScreen(BoardScreen);
         DrawPickPanelText(true);
         SendText(EscPrefix + "22;17H");
       }},
  };
}

// Every cell of the caller's rows, the cursor and the colour: what a chat must give back.
std::string Picture(const ScreenModel& screen) {
  std::string picture;
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      picture += static_cast<char>(screen.Cell(column, row).Character);
      picture += static_cast<char>(screen.Cell(column, row).Attribute);
    }
  }
  return picture + std::to_string(screen.CursorColumn()) + ";" +
         std::to_string(screen.CursorRow()) + ";" + std::to_string(screen.CurrentAttribute());
}

// Alt-X gives back exactly what the window covered, on both screens, with the cursor and colour
// of the prompt the caller was answering, whichever screen the chat was opened on.
TEST_F(ChatTest, AltXGivesBackTheScreenThatWasShowing) {
  for (const OpenedOn& screen : ScreensAChatOpensOn()) {
    SetUp();
    screen.Draw();
    Delay(10);
    const std::string localBefore = Picture(ConsoleScreen());
    const std::string callerBefore = Picture(SimLineScreen());
    ASSERT_EQ(localBefore, callerBefore) << screen.Name;
    TypeKeys(AltC);
    SimLineSendAfter(100, "hello");
    TypeKeysAfter(200, AltX);
    GetCallerKey();
    EXPECT_EQ(LastKey, std::string(1, '\0')) << screen.Name;
    EXPECT_EQ(ScanCode, "-") << screen.Name;
    Delay(10);  // time for the last bytes to reach the far end
    EXPECT_TRUE(Picture(ConsoleScreen()) == localBefore) << screen.Name;
    EXPECT_TRUE(Picture(SimLineScreen()) == callerBefore) << screen.Name;
  }
  // The next ordinary key does not open the chat again.
  TypeKeys("q");
  GetCallerKey();
  EXPECT_EQ(LastKey, "Q");
}

TEST_F(ChatTest, ACallerWhoHangsUpDuringTheChatIsLogged) {
  TypeKeys(AltC);
  SetSimCarrier(false, 5000);
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  std::ifstream log("tolvex.log", std::ios::binary);
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, "  Tolvex On-Line Game error checking   \r");
}

}  // namespace
