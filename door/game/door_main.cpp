// The door's main program: start-up, the ANSI check, the main menu on the board, and the end
// of the visit.
#include "door/game/door_main.h"

#include <optional>
#include <string>
#include <string_view>

#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/board/user_info.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/game/turn_loop.h"
#include "door/records/farewell.h"
#include "door/records/high_scores.h"
#include "door/records/make_up_days.h"
#include "door/records/player_file.h"
#include "door/records/web_page.h"
#include "door/serial/com_port.h"
#include "door/startup/door_options.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/screen_model.h"
#include "platform/text/text_lines.h"

namespace {

// A command line the door cannot start from: one line on the sysop's screen (no port is open
// yet).
void ShowCommandLineMistake(std::string_view message) {
  ConsoleClear(MakeAttribute(7, 0));
  ConsoleWrite("\a");
  Delay(100);
  ConsoleWrite("\a");
  ConsolePutAt(1, 1, MakeAttribute(15, 0), message.substr(0, ScreenColumns));
}

void RunAnsiCheck() {
  SendText(EscPrefix + "2J" + EscPrefix + "0m");
  SendText("You are set as a \"Black-and-White\" user on this system. Tolvex uses ANSI Only.  ");
  SendText("Due to the graphic nature of this game, you MUST have ANSI.SYS (or equivalent)  ");
  SendText("installed on your system. To test this please answer Y or N to the following... ");
  SendText("Can you see these colors?... " + EscPrefix + "1;31mRED   " + EscPrefix +
           "1;33mYELLOW   " + EscPrefix + "1;32mGREEN");
  SendText(std::string(31, ' '));
  std::string yes = "[Y]es - Continue and Play Tolvex...";
  yes.resize(80, ' ');
  SendText(EscPrefix + "0m" + yes);
  SendText("[N]o - Abort the game and go back to the board");
  WaitForKey("YN");
  if (LastKey == "N") EndSession();
}

[[noreturn]] void EndVisit() {
  SendText(EscPrefix + "22;4H" + EscPrefix + "1;33;47mWould you like to see");
  SendText(" the High Scores? [Y/N]" + std::string(29, ' '));
  WaitForKey("YN");
  if (LastKey == "Y") ShowHighScores();
  ShowFarewell();
  EndSession();
}

// A game from its start to its end; false when the visit is over.
bool PlayOneGame() {
  // No game starts with no time left: a minute that turned since the last key ends the visit.
  CheckTimeLeft();
  StartGame();
  if (PlayGame() == GameEnd::Quit) return false;
  StoreScore();
  WriteStandingsPageAfterStore();
  MakeUpDays();
  GameState.SavedScoreText = GameState.ScoreText;
  return LastKey != "Q";
}

[[noreturn]] void RunMainMenu() {
  while (true) {
    SendScreen(BoardScreen);
    CheckTimeLeft();
    ShowStatusBar();
    WaitForKey("SQIH");
    if (LastKey == "H") {
      ShowHighScores();
    } else if (LastKey == "I") {
      ShowInstructions();
      WaitForKey("\r");
    } else if (LastKey == "Q") {
      EndVisit();
    } else {
      if (GameState.AlreadyPlayedToday) {
        SendText(EscPrefix + "1;37;47m" + EscPrefix +
                 "22;4HAlready Played for Today. Taking you Straight to Make-Up Days.");
        Delay(500);
        MakeUpDays();
        if (LastKey == "Q") EndVisit();
      }
      if (!PlayOneGame()) EndVisit();
    }
  }
}

}  // namespace

void StartGame() {
  BoardShown = true;
  DrawPickPanel();
  GameState.Picked.fill(false);
  GameState.Drawn.fill(false);
  GameState.TurnNumber = 1;
  GameState.PickCount = 0;
  GameState.ScoreText = GameState.SavedScoreText;
  FormatThousands(GameState.ScoreText);
  ShowUserInfo();
}

void RunDoor(int argc, char** argv) {
  ComInstallExitHandler();
  InitOutput();
  NodeText = argc > 1 ? argv[1] : "";
  if (!NodeNumberValid(NodeText)) {
    ShowCommandLineMistake(
        "Invalid Node number given on command line. Nodes 1 thru 9 Only are allowed!");
    RefuseNode("node " + NodeText + " is not one of the nodes 1 to 9");
  }
  if (std::optional<std::string> mistake = TakeDoorOptions(argc, argv)) {
    ShowCommandLineMistake(*mistake);
    EndProgram(BadOptionExitCode);
  }
  LoadNodeConfig();
  ComputeEndMinute();
  AdmitPlayer();
  BuildCellTable();
  WarnedThree = WarnedTwo = WarnedOne = false;
  BoardShown = false;
  if (CallerInfo.AnsiFlag == "0") RunAnsiCheck();
  RunMainMenu();
}
