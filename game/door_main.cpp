// The door's main program: start-up, the ANSI check, the main menu on the board, and the end
// of the visit.
#include "game/door_main.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/com_port.h"
#include "comm/door_options.h"
#include "comm/node_config.h"
#include "door/caller_input.h"
#include "door/drop_file.h"
#include "door/terminal_output.h"
#include "door/time_limit.h"
#include "game/game_screens.h"
#include "game/game_state.h"
#include "game/turn_loop.h"
#include "game/user_info.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/screen_model.h"
#include "records/farewell.h"
#include "records/high_scores.h"
#include "records/make_up_days.h"
#include "records/player_file.h"

namespace {

// A command line the door cannot start from: one line on the sysop's screen alone (no port is
// open yet), and the exit code.
[[noreturn]] void RefuseCommandLine(std::string_view message, int exitCode) {
  ConsoleClear(MakeAttribute(7, 0));
  ConsoleWrite("\a");
  Delay(100);
  ConsoleWrite("\a");
  ConsolePutAt(1, 1, MakeAttribute(15, 0), message.substr(0, ScreenColumns));
  EndProgram(exitCode);
}

// A mistake in the options is the sysop's, in the BBS's set-up of the door: the exit code
// that is not 0 puts it in the BBS's log.
constexpr int BadOptionExitCode = 2;

void ComputeEndMinute() {
  std::string hhmm;
  GetClockTexts(hhmm);
  long long hour = NumberOf(hhmm.substr(0, 2));
  long long minute = NumberOf(hhmm.substr(2, 2));
  // A drop file may grant more minutes than 16 bits hold; wrapping round would turn a long
  // stay into none at all, so the allowance stops where EndMinute still fits.
  long long allowed = NumberOf(CallerInfo.TimeAllowedText);
  long long latest = INT16_MAX - (hour * 60 + minute);
  TimeAllowed = static_cast<std::int16_t>(std::clamp<long long>(allowed, INT16_MIN, latest));
  EndMinute = static_cast<std::int16_t>(hour * 60 + minute + TimeAllowed);
  StartMinute = static_cast<std::int16_t>(hour * 60 + minute);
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
  StartGame();
  if (PlayGame() == GameEnd::Quit) return false;
  StoreScore();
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
  if (NodeText.empty()) NodeText = "1";
  long long node = NumberOf(NodeText);
  if (node < 1 || node > 9)
    RefuseCommandLine("Invalid Node number given on command line. Nodes 1 thru 9 Only are allowed!",
                      0);
  if (std::optional<std::string> mistake = TakeDoorOptions(argc, argv))
    RefuseCommandLine(*mistake, BadOptionExitCode);
  LoadNodeConfig();
  ComputeEndMinute();
  AdmitPlayer();
  BuildCellTable();
  WarnedThree = WarnedTwo = WarnedOne = false;
  BoardShown = false;
  if (CallerInfo.AnsiFlag == "0") RunAnsiCheck();
  RunMainMenu();
}
