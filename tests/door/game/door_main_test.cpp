// The door's main program, run whole on the simulated platform in a scratch directory: the
// node number, the ANSI check, the main menu, the User Info box and the end of the visit.
#include "door/game/door_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/board/user_info.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/records/farewell.h"
#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

constexpr const char* InvalidNodeMessage =
    "Invalid Node number given on command line. Nodes 1 thru 9 Only are allowed!";

class DoorMainTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSimulation(1994, 3, 5, 14, 5, 0); }

  // A node directory for a caller at the local console, or at the speed given.
  void WriteNode(const std::string& node, const std::string& ansiFlag = "1",
                 const std::string& minutes = "60", const std::string& speed = "0 BAUD,N,8,1") {
    dir_.WriteFile("tolvex" + node + ".cfg", ScratchDir::DosLines({"COM1", "NO", "1 dorinfo1.def",
                                                                   "DaDave.ans", "DaDave.asc"}));
    dir_.WriteFile("dorinfo1.def",
                   ScratchDir::DosLines({"TEST BBS", "SYSOP", "", "COM0", speed, " 0", "JOHN",
                                         "SMITH", "SPRINGFIELD", ansiFlag, "100", minutes}));
  }

  // The caller that the drop file names.
  void WriteCaller(const std::string& first, const std::string& last) {
    dir_.WriteFile("dorinfo1.def",
                   ScratchDir::DosLines({"TEST BBS", "SYSOP", "", "COM0", "0 BAUD,N,8,1", " 0",
                                         first, last, "SPRINGFIELD", "1", "100", "60"}));
  }

  // Runs the door with these command-line arguments to its end: the exit code.
  static std::optional<int> RunWith(std::vector<std::string> arguments) {
    return RunUntilEnd(DoorWith(std::move(arguments)));
  }

  // Runs the door until it waits for a key that the script no longer types.
  static void RunToPrompt(std::vector<std::string> arguments) {
    EXPECT_TRUE(RunUntilIdle(DoorWith(std::move(arguments))));
  }

  static std::function<void()> DoorWith(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tolvex");
    return [arguments]() mutable {
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      RunDoor(static_cast<int>(argv.size() - 1), argv.data());
    };
  }

  // A node whose BBS writes chain.txt for a local caller, with the time allowed in seconds.
  void WriteChainNode(const std::string& seconds, const std::string& name = "JOHN SMITH") {
    dir_.WriteFile("tolvex1.cfg",
                   ScratchDir::DosLines({"COM1", "NO", "7 chain.txt", "DaDave.ans", "DaDave.asc"}));
    std::vector<std::string> chain(20, "");
    chain[1] = name;
    chain[13] = "1";
    chain[14] = "0";
    chain[15] = seconds;
    std::string text;
    for (const std::string& line : chain) text += line + "\n";
    dir_.WriteFile("chain.txt", text);
  }

  // The values the caller's User Info box showed after "Time Left  :", in order, each once.
  static std::vector<std::string> TimeLeftShown() {
    const std::string field = "\x1b[6;73H";
    const std::string& bytes = SimConsoleBytes();
    std::vector<std::string> shown;
    for (std::size_t at = bytes.find(field); at != std::string::npos;
         at = bytes.find(field, at + 1)) {
      std::string value = bytes.substr(at + field.size(), 4);
      value.erase(value.find_last_not_of(' ') + 1);
      if (shown.empty() || shown.back() != value) shown.push_back(value);
    }
    return shown;
  }

  ScratchDir dir_;
};

TEST_F(DoorMainTest, NodeOutsideOneToNineIsRefusedOnTheLocalScreen) {
  WriteNode("1");
  const char* const refused[] = {"0", "10", "-1", "abc", "1x", "99999999999999999999"};
  for (const char* node : refused) {
    StartSimulation();
    auto end = RunWith({node});
    ASSERT_TRUE(end.has_value()) << node;
    EXPECT_EQ(*end, NodeCannotStartCode);
    const ScreenModel& local = ConsoleScreen();
    EXPECT_EQ(local.RowText(1, 1, 75), InvalidNodeMessage) << node;
    EXPECT_EQ(local.Cell(1, 1).Attribute, MakeAttribute(15, 0));
    EXPECT_EQ(local.BellCount(), 2);
    EXPECT_EQ(SimElapsedMs(), 100);  // the pause between the two bells
    // No configuration was read and nothing reached a caller.
    EXPECT_EQ(NodeConfig.BbsType, "");
    EXPECT_EQ(SimConsoleBytes(), "\a\a");
  }
  // The BBS's sysop finds each refusal in the log, with the node it was started for.
  std::optional<std::string> log = ReadWholeFile("tolvex.log");
  ASSERT_TRUE(log);
  std::size_t entries = 0;
  for (std::size_t at = log->find("could not start"); at != std::string::npos;
       at = log->find("could not start", at + 1))
    ++entries;
  EXPECT_EQ(entries, std::size(refused)) << *log;
  EXPECT_NE(log->find("Node 10 could not start on 03-05-1994 at 14:05: node 10 is not one of the "
                      "nodes 1 to 9\r\n"),
            std::string::npos)
      << *log;
}

TEST_F(DoorMainTest, AMistakeInTheOptionsIsRefusedWithExitCodeTwo) {
  WriteNode("1");
  const std::string longOption = "--" + std::string(100, 'x');
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"1", "--bogus"}, "Unknown option on the command line: --bogus"},
      {{"1", "--drop", "door32.sys", "--socket"},
       "Option --socket needs the number of the caller's socket."},
      {{"1", longOption},
       ("Unknown option on the command line: " + longOption).substr(0, ScreenColumns)},
  };
  for (const auto& [arguments, message] : cases) {
    StartSimulation();
    EXPECT_EQ(RunWith(arguments), 2) << message;
    const ScreenModel& local = ConsoleScreen();
    EXPECT_EQ(local.RowText(1, 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(local.RowText(2), std::string(ScreenColumns, ' '));
    EXPECT_EQ(local.Cell(1, 1).Attribute, MakeAttribute(15, 0));
    EXPECT_EQ(local.BellCount(), 2);
    EXPECT_EQ(NodeConfig.BbsType, "");
    EXPECT_EQ(SimConsoleBytes(), "\a\a");
  }
}

TEST_F(DoorMainTest, ABadNodeNumberIsToldBeforeABadOption) {
  WriteNode("1");
  EXPECT_EQ(RunWith({"0", "--bogus"}), NodeCannotStartCode);
  EXPECT_EQ(ConsoleScreen().RowText(1, 1, 75), InvalidNodeMessage);
}

TEST_F(DoorMainTest, TheDropOptionNamesTheDropFileAtFullLength) {
  dir_.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM1", "NO", "1 elsewhere\\dorinfo1.def",
                                                      "DaDave.ans", "DaDave.asc"}));
  const std::string folder = "bbs/nodes/node1/a-folder-name-longer-than-the-configuration-keeps";
  dir_.WriteFile(folder + "/DORINFO1.DEF",
                 ScratchDir::DosLines({"TEST BBS", "SYSOP", "", "COM0", "0 BAUD,N,8,1", " 0",
                                       "JOHN", "SMITH", "SPRINGFIELD", "1", "100", "60"}));
  const std::string path = (dir_.Path() / folder / "dorinfo1.def").string();
  RunToPrompt({"1", "--drop", path});
  EXPECT_EQ(NodeConfig.BbsType, "1");
  EXPECT_EQ(NodeConfig.DropFilePath, path);
  EXPECT_EQ(CallerInfo.FirstName, "JOHN");
  EXPECT_TRUE(LocalMode);

  StartSimulation();
  EXPECT_EQ(RunWith({"1", "--drop", path + ".gone"}), NodeCannotStartCode);
  EXPECT_NE(ConsoleScreen().RowText(1).find("Error #2 - " + path.substr(0, 60)), std::string::npos);
}

TEST_F(DoorMainTest, Door32SysOfALocalCallerPlaysAtTheConsole) {
  dir_.WriteFile("tolvex1.cfg",
                 ScratchDir::DosLines({"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
  dir_.WriteFile("door32.sys", "0\n0\n0\nTEST BBS\n1\nJohn Smith\n\n100\n45\n1\n1\n");
  RunToPrompt({"1"});
  EXPECT_TRUE(LocalMode);
  EXPECT_EQ(SimCallerScreen().RowText(22, 4, 57),
            "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
  EXPECT_EQ(ConsoleScreen().RowText(25, 6, 15), "John Smith");
  EXPECT_EQ(ConsoleScreen().RowText(25, 42, 43), "43");
}

// DOOR32.SYS gives the caller's alias alone: the caller is the player whose record an older
// store wrote with a blank before the name, sees that record in the name column on the high
// scores, plays on with its score, and is stored under the alias without the blank.
TEST_F(DoorMainTest, AnAliasAloneIsThePlayerOfItsOldRecordAndIsStoredWithoutABlank) {
  dir_.WriteFile("tolvex1.cfg",
                 ScratchDir::DosLines({"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
  dir_.WriteFile("door32.sys", "0\n0\n0\nTEST BBS\n1\nJane Doe\nCountess\n100\n45\n1\n1\n");
  WritePlayerFile({{"ALICE A", "03-04-1994", "5000"},
                   {" Countess", "03-04-1994", "3000", "OOOX" + std::string(27, 'O')}});
  TypeKeys("h");
  RunToPrompt({"1"});
  EXPECT_EQ(SimCallerScreen().RowText(8, 5, 13), " ALICE A ");
  EXPECT_EQ(SimCallerScreen().RowText(9, 5, 14), " Countess ");

  StartSimulation(1994, 3, 5, 14, 5, 0);
  TypeKeys("sqy");
  RunToPrompt({"1"});
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(11, 60, 76), "           3,000 ");
  EXPECT_EQ(caller.RowText(22, 4, 47), "Would you like to see the High Scores? [Y/N]");
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Name, "Countess");
  EXPECT_EQ(records[1].MonthScore, "3000");
  EXPECT_EQ(records[1].Days, "OOOXX" + std::string(26, 'O'));
}

// The program answers a command line without a node number before the platform is there
// (tests/e2e/command_line_test.cpp); a visit run without one is no node 1.
TEST_F(DoorMainTest, NoArgumentIsNoNode) {
  WriteNode("1");
  TypeKeys("qn");
  EXPECT_EQ(RunWith({}), NodeCannotStartCode);
  EXPECT_EQ(ConsoleScreen().RowText(1, 1, 75), InvalidNodeMessage);
  EXPECT_EQ(CallerInfo.FirstName, "");
}

TEST_F(DoorMainTest, NodeZeroOneLooksForItsOwnFileName) {
  WriteNode("1");
  auto end = RunWith({"01"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, NodeCannotStartCode);
  EXPECT_NE(ConsoleScreen().RowText(1).find("\"tolvex01.cfg\""), std::string::npos)
      << ConsoleScreen().RowText(1);
}

TEST_F(DoorMainTest, MenuShowsTheBoardAndIgnoresOtherKeys) {
  WriteNode("1");
  RunToPrompt({"1"});
  const std::string untouched = SimConsoleBytes();
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(22, 4, 57), "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
  // The sysop's status bar names the caller and counts the minutes down from 60.
  EXPECT_EQ(ConsoleScreen().RowText(25, 6, 15), "JOHN SMITH");
  EXPECT_EQ(ConsoleScreen().RowText(25, 42, 43), "58");

  // Keys that the menu does not take leave no trace at all.
  StartSimulation(1994, 3, 5, 14, 5, 0);
  TypeKeys(std::string("x7\r\x1b[A\0\x48 ", 9));
  RunToPrompt({"1"});
  EXPECT_EQ(SimConsoleBytes(), untouched);
}

TEST_F(DoorMainTest, InstructionsAndBackToTheBoard) {
  WriteNode("1");
  TypeKeys("i");
  RunToPrompt({"1"});
  EXPECT_EQ(SimCallerScreen().RowText(1, 31, 49), "Tolvex Instructions");

  StartSimulation(1994, 3, 5, 14, 5, 0);
  TypeKeys("iXS\r");  // only Enter leaves the instructions
  RunToPrompt({"1"});
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(22, 4, 57), "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
  EXPECT_EQ(caller.RowText(1, 31, 49).find("Instructions"), std::string::npos);
}

// The sysop's status bar stays on the pages that clear the screen, the instructions and the
// high scores, at either height of the sysop's terminal: after the minute turns there it is the
// same bar as the menu shows at that moment, and the caller's screen has none of it.
TEST_F(DoorMainTest, TheStatusBarStaysOnTheInstructionsAndTheHighScoresAcrossAMinute) {
  // The sysop's rows 24 and 25 a minute and a second after the start, on the page that the
  // keys lead to.
  auto barAfterAMinute = [this](int rows, const std::string& keys, const std::string& page) {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    SetSimConsoleRows(rows);
    WriteNode("1");
    TypeKeys(keys);
    // A key that the page does not take, once the minute has turned.
    TypeKeysAfter(61000, "x");
    RunToPrompt({"1"});
    EXPECT_EQ(SimElapsedMs(), 61000) << keys;
    ScreenModel caller = SimCallerScreen();
    bool pageShown = false;
    for (int row = 1; row <= 23; ++row)
      pageShown |= caller.RowText(row).find(page) != std::string::npos;
    EXPECT_TRUE(pageShown) << keys;
    EXPECT_EQ(caller.RowText(24), std::string(80, ' ')) << keys;
    EXPECT_EQ(caller.RowText(25), std::string(80, ' ')) << keys;
    std::vector<ScreenCell> bar;
    for (int row = 24; row <= 25; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column)
        bar.push_back(ConsoleScreen().Cell(column, row));
    }
    return bar;
  };
  for (int rows : {25, 24}) {
    const std::vector<ScreenCell> menu = barAfterAMinute(rows, "", "(S)tart Game");
    const ScreenModel& console = ConsoleScreen();
    if (rows == 25) {
      EXPECT_EQ(console.RowText(24, 4, 17), "Current Player");
      EXPECT_EQ(console.RowText(25, 6, 15), "JOHN SMITH");
      EXPECT_EQ(console.RowText(25, 26, 44), "Time Remaining: 57 ");
    } else {
      EXPECT_EQ(console.RowText(24, 2, 11), "JOHN SMITH");
      EXPECT_EQ(console.RowText(24, 25, 43), "Time Remaining: 57 ");
    }
    EXPECT_EQ(console.Cell(42, 25).Attribute,
              MakeAttribute(rows == 25 ? 14 : 7, rows == 25 ? 7 : 0));
    const std::pair<const char*, const char*> pages[] = {{"i", "Tolvex Instructions"},
                                                         {"h", "(C)ontinue  or  (A)bort"}};
    for (const auto& [keys, page] : pages) {
      std::vector<ScreenCell> shown = barAfterAMinute(rows, keys, page);
      EXPECT_TRUE(shown == menu) << page << " at " << rows << " rows";
    }
  }
}

TEST_F(DoorMainTest, QuitAsksAboutTheHighScoresAndEnds) {
  WriteNode("1");
  TypeKeys("qxn");
  auto end = RunWith({"1"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  // What the caller saw before the farewell took the screen over.
  std::string bytes = SimConsoleBytes();
  ScreenModel question;
  question.Feed(bytes.substr(0, bytes.rfind(FarewellScreen.front())));
  EXPECT_EQ(question.RowText(22, 4, 47), "Would you like to see the High Scores? [Y/N]");
  EXPECT_EQ(question.Cell(4, 22).Attribute, MakeAttribute(14, 7));
  EXPECT_EQ(question.RowText(22, 48, 76), std::string(29, ' '));
}

TEST_F(DoorMainTest, BlackAndWhiteCallerMeetsTheAnsiCheck) {
  WriteNode("1", "0");
  TypeKeys("xn");
  auto end = RunWith({"1"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(1),
            "You are set as a \"Black-and-White\" user on this system. Tolvex uses ANSI Only.  ");
  EXPECT_EQ(caller.RowText(4, 1, 29), "Can you see these colors?... ");
  EXPECT_EQ(caller.RowText(4, 30, 50), "RED   YELLOW   GREEN ");
  EXPECT_EQ(caller.Cell(30, 4).Attribute, MakeAttribute(12, 0));
  EXPECT_EQ(caller.Cell(36, 4).Attribute, MakeAttribute(14, 0));
  EXPECT_EQ(caller.Cell(45, 4).Attribute, MakeAttribute(10, 0));
  EXPECT_EQ(caller.RowText(5, 1, 35), "[Y]es - Continue and Play Tolvex...");
  EXPECT_EQ(caller.Cell(1, 5).Attribute, MakeAttribute(7, 0));
  EXPECT_EQ(caller.RowText(6, 1, 46), "[N]o - Abort the game and go back to the board");
  // "N" ends at once: no board was ever drawn.
  EXPECT_EQ(caller.RowText(22, 4, 57).find("(I)nstructions"), std::string::npos);
}

TEST_F(DoorMainTest, AnsiCheckAnsweredYesGoesToTheMenu) {
  WriteNode("1", "0");
  TypeKeys("y");
  RunToPrompt({"1"});
  EXPECT_EQ(SimCallerScreen().RowText(22, 4, 57),
            "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
}

TEST_F(DoorMainTest, ColourCallerNeverSeesTheAnsiCheck) {
  for (const char* flag : {"1", "", "G", "2"}) {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    WriteNode("1", flag);
    RunToPrompt({"1"});
    EXPECT_EQ(SimConsoleBytes().find("Black-and-White"), std::string::npos) << flag;
  }
}

TEST_F(DoorMainTest, EndMinuteIsNotReducedModuloADay) {
  StartSimulation(1994, 3, 5, 23, 50, 0);
  WriteNode("1", "1", "30");
  RunToPrompt({"1"});
  EXPECT_EQ(EndMinute, 1460);
}

// A second visit in the same process starts with no time of the first and no board up: the
// time limit would otherwise draw the minutes on the first screen of the next caller.
TEST_F(DoorMainTest, TheNextVisitKeepsNoTimeNorBoardOfTheLast) {
  WriteNode("1", "1", "30");
  TypeKeys("s");
  RunToPrompt({"1"});
  ASSERT_TRUE(BoardShown);
  ASSERT_EQ(TimeAllowed, 30);
  ASSERT_EQ(StartMinute, 14 * 60 + 5);
  StartSimulation(1994, 3, 5, 14, 5, 0);
  EXPECT_FALSE(BoardShown);
  EXPECT_EQ(TimeAllowed, 0);
  EXPECT_EQ(StartMinute, 0);
  EXPECT_EQ(EndMinute, 0);
}

TEST_F(DoorMainTest, AllowanceBeyondSixteenBitsStillLeavesTheCallerTime) {
  // chain.txt gives seconds, and 9999999 of them are 166666 minutes.
  WriteChainNode("9999999.00");
  RunToPrompt({"1"});
  EXPECT_EQ(EndMinute, INT16_MAX);
  EXPECT_GT(std::stoi(MinutesLeftText), 30000);
}

TEST_F(DoorMainTest, RemoteCallerWithNoPortOpenEndsAtTheFirstOutput) {
  // No port can open yet, so the carrier reads as lost: the visit ends the designed way.
  WriteNode("1", "1", "60", "2400 BAUD,N,8,1");
  TypeKeys("s");
  auto end = RunWith({"1"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_FALSE(LocalMode);
  EXPECT_EQ(PendingKeyCount(), 1u);
  // The sysop saw the first piece of the board, which the caller never got.
  EXPECT_EQ(ConsoleScreen().Cell(1, 1).Character, 0xDA);  // the frame's top-left corner
  EXPECT_EQ(ConsoleScreen().RowText(22, 4, 57).find("(I)nstructions"), std::string::npos);
}

// A caller who does not read holds the line up while the board is sent: the sysop's Alt-C
// still opens the chat, once the line has not moved for the driver's patience, not at the end
// of its stall time.
TEST_F(DoorMainTest, TheSysopsAltCOpensTheChatWhileACallerWhoDoesNotReadHoldsTheLine) {
  WriteNode("1", "1", "60", "2400 BAUD,N,8,1");
  AttachSimLine(1);
  SetSimClearToSend(false);
  TypeKeysAfter(5000, std::string("\0.", 2));
  RunToPrompt({"1"});
  EXPECT_EQ(ConsoleScreen().RowText(12, 62, 74), " Chat Window ");
  EXPECT_LT(SimElapsedMs(), ComStallSeconds * 1000);
}

// A remote caller's terminal sends Home as ESC [ H and F4 as ESC O S: at the menu neither is
// the H of the high scores or the S of a game, and the caller sees the board as the sysop does.
TEST_F(DoorMainTest, RemoteCallersTerminalKeysDoNotChooseFromTheMenu) {
  WriteNode("1", "1", "60", "2400 BAUD,N,8,1");
  AttachSimLine(1);
  SimLineSendAfter(1000, "\x1b[H\x1bOS\x1b[1~\x1b[S");
  RunToPrompt({"1"});
  ScreenModel caller = SimLineScreen();
  EXPECT_EQ(caller.RowText(22, 4, 57), "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit");
  EXPECT_EQ(caller.RowText(2, 17, 28), "Number Board");
  EXPECT_FALSE(BoardShown);
  EXPECT_EQ(GameState.TurnNumber, 0);
  // The status bar stays the sysop's.
  EXPECT_EQ(ConsoleScreen().RowText(24, 4, 17), "Current Player");
  EXPECT_EQ(caller.RowText(24, 4, 17), std::string(14, ' '));
}

// Line noise of every byte value, bursts of escape sequences among it, then the carrier drops:
// the door neither hangs nor breaks, and ends the designed way.
TEST_F(DoorMainTest, LineNoiseNeitherHangsNorBreaksTheDoor) {
  for (unsigned seed : {1u, 2u, 3u}) {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    WriteNode("1", "1", "60", "2400 BAUD,N,8,1");
    AttachSimLine(1);
    std::mt19937 random(seed);
    for (int burst = 0; burst < 40; ++burst) {
      std::string noise;
      for (int i = 0; i < 500; ++i) noise += static_cast<char>(random() & 0xFF);
      noise +=
          "\x1b[\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20A\x1bO\x1b\x1b[99999999999~";
      SimLineSendAfter(250, noise);
    }
    SetSimCarrier(false, 20 * 1000);
    auto end = RunWith({"1"});
    ASSERT_TRUE(end.has_value()) << seed;
    EXPECT_EQ(*end, 0) << seed;
  }
}

TEST_F(DoorMainTest, UserInfoCentresTheNameAndRightAlignsTheScore) {
  StartSimulation();
  InitOutput();
  LocalMode = true;
  CallerInfo.FirstName = "BARTHOLOMEW";
  CallerInfo.LastName = "SIMPSON";  // 19 characters with the blank: wider than the box, not cut
  GameState.TurnNumber = 4;
  GameState.ScoreText = "1,234,567";
  MinutesLeftText = "42";
  ShowUserInfo();
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(5, 59, 77), "BARTHOLOMEW SIMPSON");
  EXPECT_EQ(caller.Cell(59, 5).Attribute, MakeAttribute(14, 7));
  EXPECT_EQ(caller.RowText(6, 73, 74), "42");
  EXPECT_EQ(caller.RowText(7, 73, 73), "3");                   // Turns Used
  EXPECT_EQ(caller.RowText(8, 73, 73), "7");                   // Turns Left
  EXPECT_EQ(caller.RowText(11, 60, 76), "       1,234,567 ");  // ends in column 75
  EXPECT_EQ(caller.Cell(60, 11).Attribute, MakeAttribute(14, 1));
  EXPECT_EQ(caller.Cell(76, 11).Attribute, MakeAttribute(14, 1));
}

// The time limit across midnight: the minutes go on down, the warnings come and the time is up
// as on any other minute.
struct MidnightVisit {
  const char* Name;
  int Hour;
  int Minute;
  const char* MinutesAllowed;
  std::vector<std::string> TimeLeft;  // as the User Info box shows it, minute by minute
  int TimeUpMinute;                   // minute of the day of the end
  bool Warned;                        // the three warnings came before it
};

void PrintTo(const MidnightVisit& visit, std::ostream* out) {
  *out << visit.Name;
}

class TimeLimitPastMidnight : public DoorMainTest,
                              public testing::WithParamInterface<MidnightVisit> {};

TEST_P(TimeLimitPastMidnight, EndsTheVisitWhenTheTimeIsUp) {
  const MidnightVisit& visit = GetParam();
  StartSimulation(1994, 3, 5, visit.Hour, visit.Minute, 0);
  WriteNode("1", "1", visit.MinutesAllowed);
  TypeKeys("s");
  // Redraw now and then, so that the inactivity limit stays out of the way.
  for (int minute = 2; minute <= 8; minute += 2) TypeKeysAfter(minute * 60000, "r");
  auto end = RunWith({"1"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(TimeLeftShown(), visit.TimeLeft);
  EXPECT_EQ(WarnedThree && WarnedTwo && WarnedOne, visit.Warned);
  EXPECT_EQ(SimCallerScreen().RowText(22, 60, 77), "Sorry. Time is up!");
  TimeOfDay now = ReadTimeOfDay();
  EXPECT_EQ(now.Hour * 60 + now.Minute, visit.TimeUpMinute);
}

INSTANTIATE_TEST_SUITE_P(
    Visits, TimeLimitPastMidnight,
    testing::Values(MidnightVisit{"TenMinutesFrom2355",
                                  23,
                                  55,
                                  "10",
                                  {"8", "7", "6", "5", "4", "3", "2", "1", "0"},
                                  3,
                                  true},
                    MidnightVisit{"ThreeMinutesFrom2359", 23, 59, "3", {"1", "0"}, 0, false}),
    [](const testing::TestParamInfo<MidnightVisit>& param) {
      return std::string(param.param.Name);
    });

// A caller whose time is up wherever they are is told so and the visit ends: at the menu (two
// minutes allowed leave none), at the instructions, and no game starts after the minute turned.
TEST_F(DoorMainTest, TimeIsUpAtTheMenuAndTheInstructionsToo) {
  struct Case {
    const char* Name;
    const char* MinutesAllowed;
    std::function<void()> Keys;
    int EndMinute;  // minute of the day of the end
  };
  const Case cases[] = {
      {"none left at the start", "2", [] {}, 14 * 60 + 5},
      {"at the menu", "5", [] {}, 14 * 60 + 8},
      {"at the instructions", "5", [] { TypeKeys("i"); }, 14 * 60 + 8},
      {"pressing S as the minute turns", "5", [] { TypeKeysAfter(3 * 60000, "s"); }, 14 * 60 + 8},
  };
  for (const Case& c : cases) {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    WriteNode("1", "1", c.MinutesAllowed);
    c.Keys();
    auto end = RunWith({"1"});
    ASSERT_TRUE(end.has_value()) << c.Name;
    EXPECT_EQ(*end, 0) << c.Name;
    EXPECT_EQ(SimCallerScreen().RowText(22, 60, 77), "Sorry. Time is up!") << c.Name;
    TimeOfDay now = ReadTimeOfDay();
    EXPECT_EQ(now.Hour * 60 + now.Minute, c.EndMinute) << c.Name;
    // No game was started: the User Info box never showed the time.
    EXPECT_TRUE(TimeLeftShown().empty()) << c.Name;
    EXPECT_FALSE(BoardShown) << c.Name;
  }
}

// A clock set back (summer time ends at 3:00, so 2:59 is followed by 2:00 again) is no new day:
// the caller gains the hour instead of losing the call.
TEST_F(DoorMainTest, AClockSetBackAnHourLeavesTheCallerTheirTime) {
  StartSimulation(1994, 3, 5, 2, 30, 0);
  WriteNode("1", "1", "60");
  RunToPrompt({"1"});
  EXPECT_EQ(MinutesLeftText, "58");
  SetSimTime(2, 10);
  RunUntilEnd(CheckTimeLeft);
  EXPECT_EQ(MinutesLeftText, "78");
}

// Time Left keeps to its four columns: a value that does not fit shows as 9999, and the box's
// border beside it stays.
TEST_F(DoorMainTest, AnAllowanceOfFiveDigitsShowsAs9999InTheUserInfoBox) {
  WriteChainNode("1800000.00");  // 30000 minutes
  TypeKeys("s");
  RunToPrompt({"1"});
  EXPECT_EQ(MinutesLeftText, "29998");
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(6, 60, 77), "Time Left  : 9999│"_cp437);
}

TEST_F(DoorMainTest, TimeLeftFieldTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"9", "9   "},  {"10", "10  "},   {"9999", "9999"},  {"10000", "9999"}, {"0", "0   "},
      {"-1", "-1  "}, {"-999", "-999"}, {"-1000", "-999"}, {"32765", "9999"}};
  for (const auto& [minutes, field] : cases) {
    MinutesLeftText = minutes;
    EXPECT_EQ(TimeLeftField(), field) << minutes;
  }
}

// A first name of any length (drop files of types 4 to 7 keep a whole first word) starts no
// further left than column 1 and stays on its row, clear of the board below it.
TEST_F(DoorMainTest, AVeryLongNameStaysOnItsRowOfTheUserInfoBox) {
  StartSimulation();
  InitOutput();
  LocalMode = true;
  SendScreen(BoardScreen);
  ScreenModel before = SimCallerScreen();
  CallerInfo.FirstName = std::string(140, 'A');
  CallerInfo.LastName = "SMITH";
  GameState.TurnNumber = 1;
  GameState.ScoreText = "0";
  MinutesLeftText = "42";
  ShowUserInfo();
  ScreenModel caller = SimCallerScreen();
  EXPECT_EQ(caller.RowText(5), std::string(80, 'A'));
  for (int row : {6, 22, 23, 24, 25}) {
    EXPECT_EQ(caller.RowText(row, 1, 60), before.RowText(row, 1, 60)) << "row " << row;
  }
  EXPECT_EQ(SimConsoleBytes().find("\x1b[5;-"), std::string::npos);
}

// Ten turns with no picks: each draws at once and scores -100.
const std::string GameKeys = [] {
  std::string keys;
  for (int turn = 1; turn <= 10; ++turn) keys += "S\r";
  return keys;
}();

// A month of play on the calendar: games on several days, a make-up day, the caller who has
// played today, and the first caller of the next month, with every file checked after each
// visit.
TEST_F(DoorMainTest, AMonthOfPlayEndsWithItsChampion) {
  WriteNode("1");
  auto visit = [&](int month, int day, const std::string& first, const std::string& keys) {
    StartSimulation(1994, month, day, 14, 5, 0);
    WriteCaller(first, "SMITH");
    TypeKeys(keys);
    EXPECT_EQ(RunWith({"1"}), 0) << first << " on " << month << "/" << day;
    EXPECT_EQ(PendingKeyCount(), 0u) << first << " on " << month << "/" << day;
  };
  auto days = [](std::initializer_list<int> played) {
    std::string marks(31, 'O');
    for (int day : played) marks[static_cast<std::size_t>(day - 1)] = 'X';
    return marks;
  };

  visit(3, 3, "JOHN", "s" + GameKeys + "\r" + "q" + "n");
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, "JOHN SMITH");
  EXPECT_EQ(records[0].MonthScore, "-1000");
  EXPECT_EQ(records[0].LastPlayed, "03-03-1994");
  EXPECT_EQ(records[0].Days, days({3}));

  // Two games: today's, and one for the 4th, chosen after the first.
  visit(3, 5, "JOHN", "s" + GameKeys + "\r" + "m4\r" + "s" + GameKeys + "\r" + "q" + "n");
  records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].MonthScore, "-3000");
  EXPECT_EQ(records[0].LastPlayed, "03-05-1994");
  EXPECT_EQ(records[0].Days, days({3, 4, 5}));

  visit(3, 5, "MARY", "s" + GameKeys + "\r" + "q" + "y" + "a");
  EXPECT_EQ(StandingNames(), (std::vector<std::string>{"MARY SMITH", "JOHN SMITH"}));
  EXPECT_EQ(StandingScores(), (std::vector<std::string>{"-1000", "-3000"}));
  // The bulletins of the visit's end list both, in standings order.
  std::vector<std::string> bulletin = SplitTextLines(ReadWholeFile("DaDave.asc").value());
  ASSERT_EQ(bulletin.size(), 8u);
  EXPECT_EQ(bulletin[3].substr(37, 24), "The Champion - 1,000,000");
  EXPECT_EQ(bulletin[6], "   MARY SMITH                   03-05-1994                    -1,000");
  EXPECT_EQ(bulletin[7], "   JOHN SMITH                   03-05-1994                    -3,000");

  // Played today already: "S" leads to the make-up days, and "Q" there ends the visit.
  visit(3, 5, "JOHN", "s" + std::string("q") + "n");
  EXPECT_NE(SimConsoleBytes().find("Already Played for Today."), std::string::npos);
  EXPECT_EQ(StandingScores(), (std::vector<std::string>{"-1000", "-3000"}));

  // The first caller of April crowns March's leader and starts the table afresh.
  visit(4, 1, "BOB", "hcq" + std::string("n"));
  EXPECT_EQ(ReadWholeFile("ruzazor.dat"), "MARY SMITH\r\n-1,000\r\n");
  records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, "BOB SMITH");
  EXPECT_EQ(records[0].MonthScore, "0");
  EXPECT_EQ(records[0].LastPlayed, "04-01-1994");
  bulletin = SplitTextLines(ReadWholeFile("DaDave.asc").value());
  ASSERT_EQ(bulletin.size(), 7u);
  EXPECT_EQ(bulletin[3].substr(37, 21), "MARY SMITH - -1,000  ");
  EXPECT_NE(ReadWholeFile("DaDave.ans").value().find("MARY SMITH"), std::string::npos);
}

}  // namespace
