// The sysop's chat window. The cursor that steers it is the local console's; the caller's
// screen gets the same bytes and is in the same state.
#include "door/chat.h"

#include <string>

#include "comm/com_port.h"
#include "door/carrier_log.h"
#include "door/door_values.h"
#include "door/line_keys.h"
#include "door/terminal_output.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace {

// The two control keys that move the chat's cursor, as the typed characters they are.
constexpr char CarriageReturn = static_cast<char>(EnterKey);
constexpr char Backspace = static_cast<char>(BackspaceKey);
constexpr int FirstRow = 13;
constexpr int LastRow = 21;
constexpr int FirstColumn = 59;
constexpr int WindowWidth = 20;

// The last character typed by either side; empty at the start of each chat.
std::string ChatChar;

void ClearChatWindow() {
  for (int row = FirstRow; row <= LastRow; ++row) {
    SetColorAt(15, 7, row, FirstColumn);
    SendText(std::string(WindowWidth, ' '));
  }
}

// One side's character on both screens in its colour (the PC colour index and its ANSI
// parameters), then what a carriage return or a backspace does to the cursor.
void ShowChatChar(char typed, int foreground, const std::string& colour) {
  ChatChar = std::string(1, typed);
  SendText(EscPrefix + colour + ChatChar);
  if (typed == CarriageReturn) {
    SetColorAt(foreground, 7, ConsoleCursorRow() + 1, FirstColumn);
  } else if (typed == Backspace) {
    if (ConsoleCursorColumn() >= FirstColumn + 1) {
      SendText(EscPrefix + colour + " " + EscPrefix + "1D");
    } else {
      SetColorAt(15, 7, ConsoleCursorRow(), FirstColumn);
      SendText(" \b");
    }
  }
}

// The end of a window line: past its last column, or a carriage return on (or below) its last
// row. A carriage return there starts the window afresh, so that nothing is typed below it.
void WrapChatLine() {
  int row = ConsoleCursorRow();
  bool returnAtBottom = row >= LastRow && ChatChar == std::string(1, CarriageReturn);
  if (ConsoleCursorColumn() < FirstColumn + WindowWidth && !returnAtBottom) return;
  if (row < LastRow) {
    SetColorAt(14, 7, row + 1, FirstColumn);
  } else {
    ClearChatWindow();
    SetColorAt(15, 7, FirstRow, FirstColumn);
  }
}

}  // namespace

void ChatWithSysop() {
  int column = ConsoleCursorColumn();
  int row = ConsoleCursorRow();
  ChatChar.clear();
  SetColorAt(10, 7, 12, 62);
  SendText(" Chat Window ");
  ClearChatWindow();
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "13;59H");
  do {
    char key = 0;
    bool typed = false;
    if (TakeLineKey(key)) {
      typed = true;
      // Control characters of the caller's other than Enter and Backspace move nothing.
      if (static_cast<unsigned char>(key) >= 32 || key == CarriageReturn || key == Backspace)
        ShowChatChar(key, 0, "0;30;47m");
    }
    if (KeyWaiting()) {
      typed = true;
      char local = static_cast<char>(ReadKey());
      if (local == static_cast<char>(ExtendedKeyPrefix))
        ScanCode = std::string(1, static_cast<char>(ReadKey()));
      ShowChatChar(local, 14, "0;1;33;47m");
    }
    WrapChatLine();
    // A caller who hangs up while nobody types ends the chat too, through the log.
    CheckCarrier();
    if (!typed && ComRxEmpty() && !KeyWaiting()) Halt();
  } while (ScanCode != std::string(1, AltXSentinel));
  ClearChatWindow();
  SetColorAt(15, 7, 12, 62);
  SendText("─────────────"_cp437);
  SetColorAt(15, 7, row, column);
}

void DrawPickPanelText(bool blankRows) {
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "14;60H Choose 20 numbers ");
  SendText(EscPrefix + "15;60H between 1 and 80  ");
  SendText(EscPrefix + "16;60H and Press Enter.  ");
  if (blankRows) {
    for (int panelRow = 17; panelRow <= 21; ++panelRow)
      SendText(EscPrefix + std::to_string(panelRow) + ";60H" + std::string(19, ' '));
  }
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;4H" + std::string(56, ' '));
  SendText(EscPrefix + "20;60H ( )edraw  ( )uit  ");
  SendText(EscPrefix + "20;62H" + EscPrefix + "1;33;47mR" + EscPrefix + "20;72HQ");
  DrawCommandBar();
}

void DrawCommandBar() {
  SendText(EscPrefix + "22;5H" + EscPrefix + "0;30;47mYour Picks [  ] Count [  ]");
  SendText(EscPrefix + "22;34H" + EscPrefix + "0;30;47m( )ndo Last Selection" +
           std::string(15, ' '));
  SendText(EscPrefix + "22;35H" + EscPrefix + "1;33;47mU");
  SendText(EscPrefix + "22;60H" + EscPrefix + "0;30;47m( )tart Picks NOW");
  SendText(EscPrefix + "22;61H" + EscPrefix + "1;33;47mS");
}
