// The turn loop played by keys on the simulated platform: picking and its rejections, Undo,
// Redraw, the quit question, twenty picks, the draw's prompts and the turns of a whole game, as
// the caller sees them.
#include "door/game/turn_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/caller/terminal_output.h"
#include "door/startup/drop_file.h"
#include "tests/support/game_table.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

int CellColumn(int n) {
  return 5 + 4 * ((n - 1) % 10);
}
int CellRow(int n) {
  return 5 + 2 * ((n - 1) / 10);
}
std::string CellText(const ScreenModel& screen, int n) {
  return screen.RowText(CellRow(n), CellColumn(n), CellColumn(n) + 1);
}
std::uint8_t CellColour(const ScreenModel& screen, int n) {
  return screen.Cell(CellColumn(n), CellRow(n)).Attribute;
}

std::vector<int> PickedNumbers() {
  std::vector<int> picked;
  for (int n = 1; n <= 80; ++n) {
    if (GameState.Picked[static_cast<std::size_t>(n)]) picked.push_back(n);
  }
  return picked;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// The cells of two screens that differ, as "column;row" texts, for a readable failure.
std::vector<std::string> Differences(const ScreenModel& a, const ScreenModel& b) {
  std::vector<std::string> cells;
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!(a.Cell(column, row) == b.Cell(column, row)))
        cells.push_back(std::to_string(column) + ";" + std::to_string(row));
    }
  }
  return cells;
}

// Each scenario is a new game at 14:05 played from its first key, up to the prompt where the
// keys run out or to the end of the game.
ScreenModel AtPrompt(const std::string& keys) {
  StartGameAt(14, 5, 0);
  TypeKeys(keys);
  return PlayUntilPrompt();
}

std::optional<GameEnd> ToTheEnd(const std::string& keys, const std::string& savedScore = "0") {
  StartGameAt(14, 5, 0, 0, savedScore);
  TypeKeys(keys);
  return PlayToTheEnd();
}

TEST(TurnLoopTest, TypedNumberTurnsItsCellYellowAndIsCounted) {
  ScreenModel screen = AtPrompt("5\r12\r");
  EXPECT_EQ(CellText(screen, 5), "05");
  EXPECT_EQ(CellColour(screen, 5), YellowOnGrey);
  EXPECT_EQ(CellText(screen, 12), "12");
  EXPECT_EQ(CellColour(screen, 12), YellowOnGrey);
  // The entry field is empty again, its brackets back; the count field counts.
  EXPECT_EQ(screen.RowText(22, 5, 27), "Your Picks [  ] Count [");
  EXPECT_EQ(screen.RowText(22, 28, 30), "2 ]");
  EXPECT_EQ(screen.Cell(28, 22).Attribute, YellowOnGrey);
  EXPECT_EQ(PickedNumbers(), (std::vector<int>{5, 12}));
  EXPECT_EQ(GameState.PickCount, 2);
  EXPECT_EQ(GameState.LastPick, 12);
}

TEST(TurnLoopTest, EntriesThatNameANumberFromOneToEighty) {
  struct Case {
    const char* Keys;
    int Number;
  };
  for (Case entry : {Case{"5", 5}, Case{"05", 5}, Case{"005", 5}, Case{"+5", 5}, Case{" 5", 5},
                     Case{"1", 1}, Case{"80", 80}, Case{"0005", 5}, Case{"00000080", 80}}) {
    ScreenModel screen = AtPrompt(std::string(entry.Keys) + "\r");
    EXPECT_EQ(PickedNumbers(), std::vector<int>{entry.Number}) << entry.Keys;
    EXPECT_EQ(CellColour(screen, entry.Number), YellowOnGrey) << entry.Keys;
    EXPECT_EQ(screen.BellCount(), 0) << entry.Keys;
  }
}

TEST(TurnLoopTest, RejectedEntryShowsItsMessageForASecondAndChangesNothing) {
  struct Case {
    std::string Keys;
    std::string Message;
  };
  const std::string invalid = "  Invalid Number";
  const std::string already = " Already Selected";
  const std::vector<Case> cases = {
      {"81", invalid},   {"0", invalid},    {"abc", invalid},
      {"1x", invalid},   {"", invalid},     {"-5", invalid},
      {"100", invalid},  {"1234", invalid}, {"12345678901234567890", invalid},
      {"7", already},    {"07", already},   {"+7", already},
      {"0007", already},
  };
  for (const Case& entry : cases) {
    ScreenModel screen = AtPrompt("7\r" + entry.Keys + "\r");

    ScreenModel ringing = ScreenAtBell(1);
    int last = 60 + static_cast<int>(entry.Message.size()) - 1;
    EXPECT_EQ(ringing.RowText(18, 60, last), entry.Message) << entry.Keys;
    EXPECT_EQ(ringing.Cell(62, 18).Attribute, RedOnGrey) << entry.Keys;
    // The typed characters are gone and the field's brackets are back, whole: an entry of three
    // characters had covered the closing one.
    EXPECT_EQ(ringing.RowText(22, 16, 26), "[  ] Count ") << entry.Keys;
    EXPECT_EQ(ringing.Cell(19, 22).Attribute, BlackOnGrey) << entry.Keys;
    // They stay so until the next pick, with the count of the picks made.
    EXPECT_EQ(screen.RowText(22, 5, 30), "Your Picks [  ] Count [1 ]") << entry.Keys;

    // A second later the message is blanked; the pick of 7 is untouched.
    EXPECT_EQ(screen.RowText(18, 60, last), std::string(entry.Message.size(), ' '));
    EXPECT_EQ(SimElapsedMs(), 1000) << entry.Keys;
    EXPECT_EQ(PickedNumbers(), std::vector<int>{7}) << entry.Keys;
    EXPECT_EQ(GameState.PickCount, 1) << entry.Keys;
    EXPECT_EQ(GameState.LastPick, 7) << entry.Keys;
  }
}

TEST(TurnLoopTest, KeysTypedDuringTheMessageAreTakenAfterIt) {
  StartGameAt(14, 5, 0);
  TypeKeys("81\r");
  TypeKeysAfter(400, "5\r");
  ScreenModel screen = PlayUntilPrompt();
  EXPECT_EQ(PickedNumbers(), std::vector<int>{5});
  EXPECT_EQ(screen.RowText(18, 60, 75), std::string(16, ' '));
  EXPECT_EQ(screen.RowText(22, 16, 20), "[  ] ");
}

TEST(TurnLoopTest, BackspaceTakesBackTypedCharacters) {
  struct Case {
    std::string Keys;
    std::vector<int> Picked;
  };
  const std::vector<Case> cases = {
      {"5\b7\r", {7}},
      {"57\b\r", {5}},
      {"\b\b5\r", {5}},
      // Characters past the field were never shown; taking them back restores the entry.
      {"1234\b\b\r", {12}},
      {"1234\b\r", {}},
  };
  for (const Case& entry : cases) {
    AtPrompt(entry.Keys);
    EXPECT_EQ(PickedNumbers(), entry.Picked) << entry.Keys;
  }
  EXPECT_EQ(AtPrompt("57\b").RowText(22, 16, 20), "[5 ] ");
}

TEST(TurnLoopTest, LongEntryNeverRunsOverTheCommandBar) {
  ScreenModel screen = AtPrompt("98765432109876543210");
  EXPECT_EQ(screen.RowText(22, 5, 30), "Your Picks [987 Count [  ]");
  // The whole entry is kept for the check, up to the longest text the door holds.
  EXPECT_EQ(GameState.EntryText, "98765432109876543210");
  AtPrompt(std::string(300, '0') + "9\r");
  EXPECT_EQ(GameState.EntryText.size(), 0u);
  EXPECT_EQ(PickedNumbers(), std::vector<int>{});
}

// Keys of a remote caller's terminal: a lone ESC, arrows and function keys as escape sequences,
// control characters and the character 0; then the extended keys of the local keyboard (0 and
// a scan code: up arrow, F1).
ScreenModel AtPromptWithNoise(const std::string& before, const std::string& after = "") {
  StartGameAt(14, 5, 0);
  CallOverTheLine();
  SimLineSend(before);
  SimLineSendAfter(1000, std::string("\x1b") + "\x1b[A\x1b[1;5C\x1bOS\x1b[24~\x1bOq\x1b[H" +
                             std::string("\x01\x03\t\n\0\0", 6));
  TypeKeysAfter(2000, std::string("\0H\0;", 4));
  SimLineSendAfter(3000, after);
  return PlayUntilPrompt();
}

TEST(TurnLoopTest, ControlKeysAndEscapeSequencesLeaveEntryAndScreenAsTheyWere) {
  ScreenModel plain = AtPrompt("5\r1");
  ScreenModel noisy = AtPromptWithNoise("5\r1");
  EXPECT_TRUE(Differences(plain, noisy).empty());
  EXPECT_EQ(GameState.EntryText, "1");
  EXPECT_EQ(GameState.TurnNumber, 1);

  // The entry goes on where it was.
  AtPromptWithNoise("5\r1", "2\r");
  EXPECT_EQ(PickedNumbers(), (std::vector<int>{5, 12}));
}

// Most terminals send DEL for the Backspace key; from the line it erases as Backspace does.
TEST(TurnLoopTest, DeleteFromTheLineErasesLikeBackspace) {
  ScreenModel typed = AtPrompt("12\b");
  StartGameAt(14, 5, 0);
  CallOverTheLine();
  SimLineSend("12\x7f");
  ScreenModel remote = PlayUntilPrompt();
  EXPECT_TRUE(Differences(typed, remote).empty());
  EXPECT_EQ(GameState.EntryText, "1");
  EXPECT_EQ(remote.RowText(22, 16, 19), "[1 ]");
}

TEST(TurnLoopTest, UndoTakesBackTheLastAcceptedPickOnce) {
  ScreenModel screen = AtPrompt("5\r9\rabc\ru");
  EXPECT_EQ(CellText(screen, 9), "09");
  EXPECT_EQ(CellColour(screen, 9), WhiteOnGrey);
  EXPECT_EQ(CellColour(screen, 5), YellowOnGrey);
  EXPECT_EQ(screen.RowText(22, 16, 30), "[  ] Count [1 ]");
  EXPECT_EQ(PickedNumbers(), std::vector<int>{5});

  // A second Undo is refused; the rejection rang bell 1, the refusal rings bell 2.
  screen = AtPrompt("5\r9\rabc\ruU");
  EXPECT_EQ(ScreenAtBell(2).RowText(18, 60, 76), "   Cannot Undo   ");
  EXPECT_EQ(screen.RowText(18, 60, 76), std::string(17, ' '));
  EXPECT_EQ(PickedNumbers(), std::vector<int>{5});
  EXPECT_EQ(GameState.PickCount, 1);

  // Once another number is accepted, Undo works again.
  AtPrompt("5\r9\rabc\ruU9\r33\rU");
  EXPECT_EQ(PickedNumbers(), (std::vector<int>{5, 9}));
}

TEST(TurnLoopTest, UndoWithNothingPickedIsRefused) {
  ScreenModel screen = AtPrompt("u");
  ScreenModel ringing = ScreenAtBell(1);
  EXPECT_EQ(ringing.RowText(18, 60, 76), "   Cannot Undo   ");
  EXPECT_EQ(ringing.Cell(63, 18).Attribute, RedOnGrey);
  EXPECT_EQ(ringing.RowText(22, 16, 20), "[  ] ");
  EXPECT_EQ(screen.RowText(18, 60, 76), std::string(17, ' '));
  EXPECT_EQ(SimElapsedMs(), 1000);
  EXPECT_EQ(GameState.PickCount, 0);
}

TEST(TurnLoopTest, UndoFromTenPicksLeavesNineWithNoStrayDigit) {
  ScreenModel screen = AtPrompt(PickKeys(Range(1, 10)) + "U");
  EXPECT_EQ(screen.RowText(22, 27, 30), "[9 ]");
  EXPECT_EQ(CellColour(screen, 10), WhiteOnGrey);
  EXPECT_EQ(PickedNumbers(), Range(1, 9));
}

TEST(TurnLoopTest, QuitAnsweredNoGoesBackToPickingWithThePicksKept) {
  ScreenModel asked = AtPrompt("5\r9\rq");
  EXPECT_EQ(asked.RowText(22, 4, 50), "Are You Sure? Current Score will be Used [Y/n] ");
  EXPECT_EQ(asked.Cell(4, 22).Attribute, RedOnGrey);
  EXPECT_EQ(asked.RowText(22, 51, 76), std::string(26, ' '));

  // Other keys do nothing at the question.
  EXPECT_TRUE(Differences(asked, AtPrompt("5\r9\rqx7S\x1b[B")).empty());

  ScreenModel back = AtPrompt("5\r9\rqx7S\x1b[Bn");
  EXPECT_EQ(back.RowText(14, 60, 78), " Choose 20 numbers ");
  EXPECT_EQ(back.RowText(22, 5, 30), "Your Picks [  ] Count [2 ]");
  EXPECT_EQ(back.RowText(22, 34, 54), "(U)ndo Last Selection");
  EXPECT_EQ(back.Cell(35, 22).Attribute, YellowOnGrey);
  EXPECT_EQ(back.RowText(22, 60, 76), "(S)tart Picks NOW");
  EXPECT_EQ(CellColour(back, 5), YellowOnGrey);
  EXPECT_EQ(CellColour(back, 9), YellowOnGrey);

  EXPECT_EQ(AtPrompt("5\r9\rqn3\r").RowText(22, 28, 28), "3");
  EXPECT_EQ(PickedNumbers(), (std::vector<int>{3, 5, 9}));
}

TEST(TurnLoopTest, QuitAnsweredYesOrEnterStoresTheScoreUndrawn) {
  for (const char* answer : {"Y", "y", "\r"}) {
    EXPECT_EQ(ToTheEnd(std::string("5\rQ") + answer, "1234567"), GameEnd::Quit) << answer;
    EXPECT_EQ(GameState.ScoreText, "1234567") << answer;
    EXPECT_EQ(GameState.TurnNumber, 1) << answer;
    EXPECT_EQ(std::count(GameState.Drawn.begin(), GameState.Drawn.end(), true), 0) << answer;
  }
}

TEST(TurnLoopTest, TwentyPicksWaitForSAlone) {
  const std::string twenty = PickKeys(Range(61, 80));
  ScreenModel waiting = AtPrompt(twenty);
  EXPECT_EQ(waiting.RowText(22, 4, 57), "20 numbers selected. Press \"S\" to start Computer Picks");
  EXPECT_EQ(waiting.Cell(4, 22).Attribute, BlackOnGrey);
  EXPECT_EQ(waiting.RowText(22, 58, 77), std::string(20, ' '));
  EXPECT_EQ(GameState.PickCount, 20);

  // Undo, another number, Redraw, Quit, Enter and a remote F4 (whose last byte is S) are all
  // without effect.
  auto fromTheLine = [&](const std::string& keys) {
    StartGameAt(14, 5, 0);
    CallOverTheLine();
    SimLineSend(keys);
    return PlayUntilPrompt();
  };
  EXPECT_TRUE(Differences(waiting, fromTheLine(twenty + "U5\rRQ\r\x1bOS")).empty());
  EXPECT_EQ(PickedNumbers(), Range(61, 80));
  EXPECT_EQ(GameState.TurnNumber, 1);

  fromTheLine(twenty + "U5\rRQ\r\x1bOSs");
  EXPECT_EQ(GameState.TurnNumber, 2);
  auto drawnAmongPicks = std::count(GameState.Drawn.begin() + 61, GameState.Drawn.end(), true);
  EXPECT_EQ(GameState.Hits, drawnAmongPicks);
}

// What the instructions tell a caller to do after twenty picks is what the prompt there asks
// for, and that key starts the draw.
TEST(TurnLoopTest, TheInstructionsNameTheKeyThatTheTwentyPicksPromptWaitsFor) {
  const std::string twenty = PickKeys(Range(1, 20));
  const std::string prompt = AtPrompt(twenty).RowText(22, 4, 77);
  const std::string press = "Press \"";
  std::size_t at = prompt.find(press);
  ASSERT_NE(at, std::string::npos) << prompt;
  const std::string key = prompt.substr(at + press.size(), 1);

  StartSimulation();
  InitOutput();
  LocalMode = true;
  ShowInstructions();
  ScreenModel instructions = SimCallerScreen();
  std::string sentence;
  for (int row = 18; row <= 19; ++row) {
    std::string text = instructions.RowText(row);
    sentence += text.substr(0, text.find_last_not_of(' ') + 1) + " ";
  }
  EXPECT_NE(sentence.find("you will be prompted to hit \"" + key + "\"."), std::string::npos)
      << sentence;

  AtPrompt(twenty + key);
  EXPECT_EQ(GameState.TurnNumber, 2);
}

TEST(TurnLoopTest, StartWithNoPicksDrawsTwentyAndCostsAHundred) {
  ScreenModel screen = AtPrompt("S");
  int blue = 0;
  for (int n = 1; n <= 80; ++n) {
    if (CellColour(screen, n) == WhiteOnBlue) {
      EXPECT_EQ(CellText(screen, n), (n < 10 ? "0" : "") + std::to_string(n));
      ++blue;
    }
  }
  EXPECT_EQ(blue, 20);
  EXPECT_EQ(GameState.Hits, 0);
  EXPECT_EQ(screen.RowText(9, 73, 75), "   ");  // no hit, no Hits value
  EXPECT_EQ(screen.RowText(11, 60, 76), "            -100 ");
  EXPECT_EQ(screen.Cell(72, 11).Attribute, YellowOnBlue);
  // Turns Used 1 and Turns Left 9, the "10" before leaving no digit behind.
  EXPECT_EQ(screen.RowText(7, 73, 74), "1 ");
  EXPECT_EQ(screen.RowText(8, 73, 74), "9 ");
  EXPECT_EQ(screen.RowText(22, 4, 42), "  Press Enter when ready for Next turn.");
  EXPECT_EQ(screen.RowText(22, 43, 78), std::string(36, ' '));
  EXPECT_EQ(screen.Cell(6, 22).Attribute, BlackOnGrey);
  EXPECT_EQ(GameState.TurnNumber, 2);

  // Only Enter goes on; the drawn numbers stay until then.
  EXPECT_TRUE(Differences(screen, AtPrompt("SS5U\x1b[A")).empty());
}

TEST(TurnLoopTest, EnterAfterTheDrawStartsACleanTurn) {
  ScreenModel screen = AtPrompt("5\r6\rS\r");
  for (int n = 1; n <= 80; ++n) {
    EXPECT_EQ(CellColour(screen, n), WhiteOnGrey) << n;
    EXPECT_EQ(CellText(screen, n), (n < 10 ? "0" : "") + std::to_string(n));
  }
  EXPECT_EQ(screen.RowText(9, 73, 75), "   ");
  EXPECT_EQ(screen.RowText(22, 4, 76), " Your Picks [  ] Count [  ]   (U)ndo Last Selection" +
                                           std::string(5, ' ') + "(S)tart Picks NOW");
  EXPECT_EQ(GameState.PickCount, 0);
  EXPECT_TRUE(PickedNumbers().empty());
  EXPECT_EQ(std::count(GameState.Drawn.begin(), GameState.Drawn.end(), true), 0);

  // The new turn takes picks again, counted from one.
  EXPECT_EQ(AtPrompt("5\r6\rS\r5\r").RowText(22, 27, 30), "[1 ]");
}

TEST(TurnLoopTest, TenTurnsWithoutPicksCompleteTheGameBelowZero) {
  std::string nineTurns;
  for (int turn = 1; turn <= 9; ++turn) nineTurns += "S\r";
  ScreenModel screen = AtPrompt(nineTurns + "s");
  EXPECT_EQ(screen.RowText(22, 4, 60),
            std::string(9, ' ') + "Press Enter to Continue..." + std::string(22, ' '));
  EXPECT_EQ(screen.RowText(7, 73, 75), "10 ");
  EXPECT_EQ(screen.RowText(8, 73, 74), "0 ");
  EXPECT_EQ(screen.RowText(11, 60, 76), "          -1,000 ");
  EXPECT_EQ(GameState.TurnNumber, 11);

  EXPECT_EQ(ToTheEnd(nineTurns + "s\r"), GameEnd::Completed);
  EXPECT_EQ(GameState.ScoreText, "-1,000");
}

TEST(TurnLoopTest, RedrawInTurnFourRepaintsTheGame) {
  StartGameAt(14, 5, 0);
  // Line noise on the caller's screen that only a redraw clears.
  SendText(EscPrefix + "0;37;40m" + EscPrefix + "24;1HNOISE");
  TypeKeys("S\rS\rS\r5\r9\rr");
  ScreenModel screen = PlayUntilPrompt();
  EXPECT_EQ(screen.RowText(24, 1, 5), "     ");
  EXPECT_EQ(screen.RowText(5, 63, 72), "JOHN SMITH");
  EXPECT_EQ(screen.RowText(7, 73, 73), "3");
  EXPECT_EQ(screen.RowText(8, 73, 73), "7");
  EXPECT_EQ(screen.RowText(11, 60, 76), "            -300 ");
  EXPECT_EQ(screen.RowText(14, 60, 78), " Choose 20 numbers ");
  EXPECT_EQ(screen.RowText(22, 5, 30), "Your Picks [  ] Count [2 ]");
  EXPECT_EQ(screen.Cell(28, 22).Attribute, YellowOnGrey);
  EXPECT_EQ(CellText(screen, 5), "05");
  EXPECT_EQ(CellColour(screen, 5), YellowOnGrey);
  EXPECT_EQ(CellColour(screen, 9), YellowOnGrey);
  EXPECT_EQ(CellColour(screen, 6), WhiteOnGrey);
  EXPECT_EQ(PickedNumbers(), (std::vector<int>{5, 9}));
  EXPECT_EQ(GameState.TurnNumber, 4);
}

// Whatever draws the command bar again in the middle of a turn (Redraw, the quit question
// answered No, a chat opened and closed by the sysop) leaves the picks made counted in it.
TEST(TurnLoopTest, TheCountFieldKeepsThePicksMadeWhenTheBarIsDrawnAgain) {
  const std::string altC("\0.", 2);
  const std::string altX("\0-", 2);
  struct Case {
    std::string Keys;
    const char* Count;
  };
  const std::vector<Case> cases = {
      {"r", "  "},
      {"5\rr", "1 "},
      {PickKeys(Range(1, 12)) + "r", "12"},
      {"5\r9\rqn", "2 "},
      {"5\r" + altC + "hello" + altX, "1 "},
      {"5\r9\r" + altC + altX + "r", "2 "},
  };
  for (const Case& entry : cases) {
    ScreenModel screen = AtPrompt(entry.Keys);
    EXPECT_EQ(screen.RowText(22, 5, 30), std::string("Your Picks [  ] Count [") + entry.Count + "]")
        << entry.Keys;
    if (entry.Count[0] != ' ') {
      EXPECT_EQ(screen.Cell(28, 22).Attribute, YellowOnGrey) << entry.Keys;
    }
  }
}

TEST(BeepTest, RingsOnTheConsoleOnlyForALocalCaller) {
  for (bool local : {true, false}) {
    StartSimulation();
    InitOutput();
    LocalMode = local;
    Beep();
    // A remote caller's bell goes to the line alone, never to the sysop's console.
    EXPECT_EQ(SimCallerScreen().BellCount(), local ? 1 : 0) << local;
  }
}

}  // namespace
