// The turn loop of one game: the caller's number picking with its checks, Undo, Redraw and the
// quit question, the pick panel, the draw's prompts between turns, and the caller's bell.
#include "door/game/turn_loop.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/board/draw.h"
#include "door/board/game_screens.h"
#include "door/board/game_state.h"
#include "door/board/pick_panel.h"
#include "door/board/user_info.h"
#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/records/player_file.h"
#include "door/serial/com_port.h"
#include "platform/files/files.h"
#include "platform/pc/key_codes.h"
#include "platform/seam/platform.h"
#include "platform/text/text_lines.h"

namespace {

constexpr int MostPicks = 20;

// The entry is echoed from 22;17 and a rejection blanks columns 17 to 19, so three characters
// are all that can be shown without running into "Count". Every number from 1 to 80, with a
// sign, a leading blank or zero or a command letter after it, fits; a longer entry is still
// kept whole and checked by the number rule, but only its first three characters are shown.
constexpr std::size_t EntryFieldWidth = 3;

constexpr unsigned RejectionMs = 1000;

// What a pass of picking ends in.
enum class PickOutcome { GoOn, Draw, Quit };

int KeyOf(const std::string& key) {
  return key.empty() ? 0 : static_cast<unsigned char>(key[0]);
}

int NextKey() {
  GetCallerKey();
  return KeyOf(LastKey);
}

bool IsControl(int key) {
  return key < 0x20 || key == DeleteByte;
}

void AppendToEntry(int key) {
  if (GameState.EntryText.size() >= MaxTextLength) return;
  GameState.EntryText += static_cast<char>(key);
  if (GameState.EntryText.size() > EntryFieldWidth) return;
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "22;17H" + GameState.EntryText);
}

void EraseFromEntry() {
  std::size_t length = GameState.EntryText.size();
  // A character past the field was never shown, so there is nothing to blank.
  if (length <= EntryFieldWidth) {
    SendText(EscPrefix + "0;1;33;47m\b" + EscPrefix + "22;" + std::to_string(16 + length) + "H \b");
  }
  if (length > 0) GameState.EntryText.pop_back();
}

// A one-second message at 18;60 with the bell, blanked afterwards with its own width.
void ShowPickError(const std::string& message) {
  SendText(EscPrefix + "0;31;47m" + EscPrefix + "18;60H" + message);
  Beep();
  SendText(EscPrefix + "0m");
  Delay(RejectionMs);
  SendText(EscPrefix + "0;34;47m" + EscPrefix + "18;60H" + std::string(message.size(), ' '));
}

// The entry field emptied, its brackets drawn again: an entry of three characters covers the
// closing bracket.
void ShowEmptyEntryField() {
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;16H[  ] ");
}

void RejectEntry(const std::string& message) {
  ShowEmptyEntryField();
  ShowPickError(message);
}

// The count field, padded so that 9 after 10 leaves no stray digit.
void ShowPickCount() {
  std::string count = std::to_string(GameState.PickCount);
  if (count.size() == 1) count += " ";
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "22;28H" + count);
}

// The pick panel and the command bar drawn again in the middle of a turn: the command bar comes
// with an empty count field, so the picks made so far are counted in it again.
void DrawPickPanelInTurn() {
  DrawPickPanel();
  if (GameState.PickCount > 0) ShowPickCount();
}

PickOutcome CheckEntry() {
  long long n = NumberOf(GameState.EntryText);
  if (n < 1 || n > HighestNumber) {
    RejectEntry("  Invalid Number");
    return PickOutcome::GoOn;
  }
  if (GameState.Picked[static_cast<std::size_t>(n)]) {
    RejectEntry(" Already Selected");
    return PickOutcome::GoOn;
  }
  MarkPick(static_cast<int>(n));
  ShowEmptyEntryField();
  return GameState.PickCount >= MostPicks ? PickOutcome::Draw : PickOutcome::GoOn;
}

PickOutcome AskToQuit() {
  SendText(EscPrefix + "22;4H" + EscPrefix +
           "0;31;47mAre You Sure? Current Score will be Used [Y/n] " + std::string(26, ' '));
  int key;
  do {
    key = NextKey();
  } while (key != 'N' && key != 'Y' && key != EnterKey);
  if (key == 'N') {
    DrawPickPanelInTurn();
    return PickOutcome::GoOn;
  }
  StoreScore();
  return PickOutcome::Quit;
}

// Keys for one number, up to Enter or a command letter, and what that key leads to.
PickOutcome PickOnce() {
  GameState.EntryText.clear();
  while (true) {
    int key = NextKey();
    if (key == BackspaceKey) {
      EraseFromEntry();
      continue;
    }
    if (key == EnterKey) return CheckEntry();
    if (IsControl(key)) continue;
    AppendToEntry(key);
    switch (key) {
      case 'U':
        UndoPick();
        return PickOutcome::GoOn;
      case 'R':
        RedrawGame();
        return PickOutcome::GoOn;
      case 'Q':
        return AskToQuit();
      case 'S':
        return PickOutcome::Draw;
      default:
        break;
    }
  }
}

// The computer's turn and the wait for the next one; true when the tenth turn is over.
bool PlayDraw() {
  if (GameState.PickCount >= MostPicks) {
    SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;4H20 numbers selected.");
    SendText(" Press \"S\" to start Computer Picks" + std::string(20, ' '));
    WaitForKey("S");
  }
  DrawNumbers();
  ++GameState.TurnNumber;
  ScoreTurn();
  if (GameState.Hits > 15) AnnounceBonus();
  if (GameState.TurnNumber <= LastTurn) {
    SendText(EscPrefix + "22;4H" + EscPrefix + "0;30;47m  Press Enter when");
    SendText(" ready for Next turn." + std::string(36, ' '));
  } else {
    // Blanked to the end of the line, as the next-turn prompt is: nothing of the command bar
    // stays beside it.
    SendText(EscPrefix + "22;4H" + EscPrefix + "0;30;47m" + std::string(9, ' ') +
             "Press Enter to Continue..." + std::string(40, ' '));
  }
  WaitForKey("\r");
  GameState.Picked.fill(false);
  GameState.Drawn.fill(false);
  ResetGrid();
  GameState.PickCount = 0;
  return GameState.TurnNumber > LastTurn;
}

void ShowPickCell(int number, const char* colour) {
  SendText(EscPrefix + colour + EscPrefix + CellPos[static_cast<std::size_t>(number)] + "H" +
           TwoDigitForm(number));
}

}  // namespace

GameEnd PlayGame() {
  while (true) {
    switch (PickOnce()) {
      case PickOutcome::GoOn:
        break;
      case PickOutcome::Quit:
        return GameEnd::Quit;
      case PickOutcome::Draw:
        if (PlayDraw()) return GameEnd::Completed;
        break;
    }
  }
}

void DrawPickPanel() {
  DrawPickPanelText(true);
}

void MarkPick(int number) {
  GameState.LastPick = static_cast<std::int16_t>(number);
  ShowPickCell(number, "1;33;47m");
  ++GameState.PickCount;
  GameState.Picked[static_cast<std::size_t>(number)] = true;
  GameState.UndoUsed = false;
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "22;28H" + std::to_string(GameState.PickCount));
}

void UndoPick() {
  if (GameState.PickCount == 0 || GameState.UndoUsed) {
    SendText(EscPrefix + "1;33;47m" + EscPrefix + "22;16H[  ] ");
    ShowPickError("   Cannot Undo   ");
    return;
  }
  ShowPickCell(GameState.LastPick, "1;37;47m");
  --GameState.PickCount;
  GameState.UndoUsed = true;
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "22;16H[  ] ");
  ShowPickCount();
  GameState.Picked[static_cast<std::size_t>(GameState.LastPick)] = false;
}

void RedrawGame() {
  SendScreen(BoardScreen);
  CheckTimeLeft();
  ShowStatusBar();
  if (!BoardShown) return;
  DrawPickPanelInTurn();
  ShowUserInfo();
  for (int n = 1; n <= HighestNumber; ++n) {
    if (GameState.Picked[static_cast<std::size_t>(n)]) ShowPickCell(n, "1;33;47m");
  }
}

void Beep() {
  if (LocalMode)
    SendText("\a");
  else
    ComPutString("\a");
}
