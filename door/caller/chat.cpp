// The sysop's chat window. The cursor that steers it is the local console's; the caller's
// screen gets the same bytes and is in the same state.
#include "door/caller/chat.h"

#include <array>
#include <string>

#include "door/caller/carrier_log.h"
#include "door/caller/door_values.h"
#include "door/caller/line_keys.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/serial/com_port.h"
#include "platform/pc/key_codes.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"

namespace {

// The two control keys that move the chat's cursor, as the typed characters they are.
constexpr char CarriageReturn = static_cast<char>(EnterKey);
constexpr char Backspace = static_cast<char>(BackspaceKey);
constexpr int FirstRow = 13;
constexpr int LastRow = 21;
constexpr int FirstColumn = 59;
constexpr int WindowWidth = 20;

// The window covers these rows from FirstColumn, its title row and the rows it types in.
constexpr int CoveredFirstRow = 12;
constexpr int CoveredRows = LastRow - CoveredFirstRow + 1;

// The last character typed by either side; empty at the start of each chat.
std::string ChatChar;

// What either side types shows only when it is a character, Enter or Backspace. A control
// character would do on the caller's terminal what it does not on the console (a Tab or a form
// feed moves the cursor away from the window, a bell rings, an ESC runs into the next colour
// sequence and shows it as text), so the two screens would part.
bool ShownInChat(char key) {
  auto byte = static_cast<unsigned char>(key);
  return (byte >= 32 && byte != 127) || key == CarriageReturn || key == Backspace;
}

// What the window covers, as the screen showed it when the chat was opened, and the cursor and
// colour to go back to: a chat gives back the screen it was opened on, whichever it was.
struct CoveredScreen {
  std::array<ScreenCell, CoveredRows * WindowWidth> Cells;
  int Column = 1;
  int Row = 1;
  std::uint8_t Attribute = 0x07;
};

CoveredScreen TakeCoveredScreen() {
  const ScreenModel& screen = ConsoleScreen();
  CoveredScreen covered;
  for (int row = 0; row < CoveredRows; ++row) {
    for (int column = 0; column < WindowWidth; ++column)
      covered.Cells[static_cast<std::size_t>(row * WindowWidth + column)] =
          screen.Cell(FirstColumn + column, CoveredFirstRow + row);
  }
  covered.Column = screen.CursorColumn();
  covered.Row = screen.CursorRow();
  covered.Attribute = screen.CurrentAttribute();
  return covered;
}

// The colours of a PC attribute as one sequence from a reset, blinking included.
std::string AttributeSequence(std::uint8_t attribute) {
  int foreground = AttributeForeground(attribute);
  std::string sequence = EscPrefix + (foreground >= 8 ? "0;1;3" : "0;3") +
                         std::to_string(AnsiColourOfPc[foreground & 7]) + ";4" +
                         std::to_string(AnsiColourOfPc[AttributeBackground(attribute)]);
  if (AttributeBlinks(attribute)) sequence += ";5";
  return sequence + "m";
}

// The covered cells drawn again on both screens, a row at a time and a colour change only where
// the colour changes; then the cursor and the colour as they were.
void GiveBackCoveredScreen(const CoveredScreen& covered) {
  for (int row = 0; row < CoveredRows; ++row) {
    std::string text =
        EscPrefix + std::to_string(CoveredFirstRow + row) + ";" + std::to_string(FirstColumn) + "H";
    int attribute = -1;
    for (int column = 0; column < WindowWidth; ++column) {
      const ScreenCell& cell = covered.Cells[static_cast<std::size_t>(row * WindowWidth + column)];
      if (cell.Attribute != attribute) text += AttributeSequence(cell.Attribute);
      attribute = cell.Attribute;
      text += static_cast<char>(cell.Character);
    }
    SendText(text);
  }
  SendText(AttributeSequence(covered.Attribute) + EscPrefix + std::to_string(covered.Row) + ";" +
           std::to_string(covered.Column) + "H");
}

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
  const CoveredScreen covered = TakeCoveredScreen();
  ChatChar.clear();
  ChatOpen = true;
  FitStatusBar();
  SetColorAt(10, 7, 12, 62);
  SendText(" Chat Window ");
  ClearChatWindow();
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "13;59H");
  do {
    char key = 0;
    bool typed = false;
    if (TakeLineKey(key)) {
      typed = true;
      if (ShownInChat(key)) ShowChatChar(key, 0, "0;30;47m");
    }
    if (KeyWaiting()) {
      typed = true;
      char local = static_cast<char>(ReadKey());
      // An extended key (Alt-X among them) is a command, not a character.
      if (local == static_cast<char>(ExtendedKeyPrefix))
        ScanCode = std::string(1, static_cast<char>(ReadKey()));
      else if (ShownInChat(local))
        ShowChatChar(local, 14, "0;1;33;47m");
    }
    WrapChatLine();
    // A caller who hangs up while nobody types ends the chat too, through the log.
    CheckCarrier();
    FitStatusBar();
    if (!typed && ComRxEmpty() && !KeyWaiting()) Halt();
  } while (ScanCode != std::string(1, AltXSentinel));
  GiveBackCoveredScreen(covered);
  ChatOpen = false;
  FitStatusBar();
}

void ResetChat() {
  ChatChar.clear();
  ChatOpen = false;
}
