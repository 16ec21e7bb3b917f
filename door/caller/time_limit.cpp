// The time limit and the sysop's status bar.
#include "door/caller/time_limit.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "door/caller/caller_name.h"
#include "door/caller/carrier_log.h"
#include "door/caller/terminal_output.h"
#include "door/serial/com_port.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"
#include "platform/text/text_lines.h"

namespace {

// The status bar's colours, all on light grey.
constexpr std::uint8_t BarWhite = MakeAttribute(15, 7);
constexpr std::uint8_t BarYellow = MakeAttribute(14, 7);
constexpr std::uint8_t BarBlack = MakeAttribute(0, 7);

// The bar as it was last drawn, so that it is drawn again when it no longer fits.
struct StatusBarState {
  int Rows = 0;            // 0 before the first bar, else the rows it takes (1 or 2)
  bool ChatShown = false;  // the one-row bar shows the open chat's key
};

StatusBarState StatusBar;

// The bar's layout for the rows that the sysop sees: two rows, 24 and 25, as on the PC; one
// row, 24, on a terminal that keeps 24 rows, with what matters of both.
int StatusBarRows() {
  return ConsoleRowsShown() < ScreenRows ? 1 : 2;
}

// Where the minutes left stand on each layout.
constexpr int TwoRowMinutesColumn = 42;
constexpr int OneRowMinutesColumn = 41;
constexpr int OneRowBarRow = 24;
// The one-row bar keeps the caller's name to the place before its first bar line.
constexpr std::size_t OneRowNameWidth = 20;

// The User Info box's Time Left field runs from column 73 to 76.
constexpr std::size_t TimeLeftFieldWidth = 4;
constexpr std::int32_t MinutesPerDay = 24 * 60;
// A clock minute before the door's start is one of the next day, unless the clock was merely
// set back by up to this much (the end of summer time, a correction): such a step would
// otherwise end the call at once.
constexpr std::int32_t ClockSetBackMinutes = 120;

void Bell() {
  ComPutString("\a");
}

// A warning at 22;60 for two seconds, wiped with its own number of blanks.
void ShowWarning(std::string_view message, std::size_t blanks, bool doubleBell) {
  SetColorAt(4, 7, 22, 60);
  SendText(message);
  Bell();
  if (doubleBell) {
    Delay(100);
    Bell();
  }
  Delay(2000);
  SetColorAt(0, 7, 22, 60);
  SendText(std::string(blanks, ' '));
}

// One piece of the status bar: from a column, or straight after the piece before (column 0).
struct BarPiece {
  int Column;
  std::uint8_t Attribute;
  std::string_view Text;
};

void DrawBarRow(int row, std::initializer_list<BarPiece> pieces) {
  int column = 1;
  for (const BarPiece& piece : pieces) {
    if (piece.Column != 0) column = piece.Column;
    ConsolePutAt(column, row, piece.Attribute, piece.Text);
    column += static_cast<int>(piece.Text.size());
  }
}

std::string BaudText() {
  if (LocalMode) return "Local";
  if (CallerInfo.SpeedText == "1920") return "19200";
  if (CallerInfo.SpeedText == "1440") return "14400";
  return HarmlessText(CallerInfo.SpeedText);
}

}  // namespace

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

void CheckTimeLeft() {
  FitStatusBar();
  std::string hhmm;
  GetClockTexts(hhmm);
  PrevMinutesLeftText = MinutesLeftText;
  std::int32_t hour = static_cast<std::int32_t>(NumberOf(hhmm.substr(0, 2)));
  std::int32_t minute = static_cast<std::int32_t>(NumberOf(hhmm.substr(2, 2)));
  std::int32_t now = hour * 60 + minute;
  // The clock's minute starts again from 0 at midnight; the caller's time goes on.
  if (now < StartMinute - ClockSetBackMinutes) now += MinutesPerDay;
  std::int32_t left = EndMinute - now - 2;
  MinutesLeftText = std::to_string(left);

  if (MinutesLeftText != PrevMinutesLeftText) {
    ++InactivityCount;
    int column = ConsoleCursorColumn();
    int row = ConsoleCursorRow();
    if (StatusBarRows() == 2)
      ConsolePutAt(TwoRowMinutesColumn, 25, BarYellow, MinutesLeftText + " ");
    else
      ConsolePutAt(OneRowMinutesColumn, OneRowBarRow, BarYellow, MinutesLeftText + " ");
    if (BoardShown) {
      SetColorAt(0, 7, 6, 73);
      SendText(TimeLeftField());
      if (MinutesLeftText == "3" && !WarnedThree) {
        WarnedThree = true;
        ShowWarning("Three Minutes Left!", 20, false);
      }
      if (MinutesLeftText == "2" && !WarnedTwo) {
        WarnedTwo = true;
        ShowWarning("Two Minutes Left!", 17, false);
      }
      if (MinutesLeftText == "1" && !WarnedOne) {
        WarnedOne = true;
        ShowWarning("One Minute Left!!", 17, true);
      }
    }
    // Time is up wherever the caller is (the menu, the instructions, the high scores, a
    // question): the BBS's time accounting depends on the door ending the visit.
    if (left <= 0) {
      SetColorAt(4, 7, 22, 60);
      SendText("Sorry. Time is up!");
      Delay(3000);
      EndSession();
    }
    if (BoardShown) SetColorAt(14, 7, row, column);
  }
  CheckCarrier();
}

std::string TimeLeftField() {
  std::string field = MinutesLeftText;
  if (field.size() > TimeLeftFieldWidth) field = field[0] == '-' ? "-999" : "9999";
  // Padded to the field, so that 9 after 10 leaves no stray digit.
  field.resize(TimeLeftFieldWidth, ' ');
  return field;
}

namespace {

// One row for a terminal of 24 rows: the caller's name, the time remaining, the baud rate and
// the chat key that works now.
void ShowOneRowStatusBar() {
  ConsolePutAt(1, OneRowBarRow, BarWhite, std::string(79, ' '));
  ConsolePutAt(1, ScreenRows, MakeAttribute(7, 0), std::string(80, ' '));
  ConsolePutAt(2, OneRowBarRow, BarYellow, ShownCallerName().substr(0, OneRowNameWidth));
  std::string minutes = MinutesLeftText + "  ";
  std::string baud = BaudText();
  DrawBarRow(OneRowBarRow, {{23, BarBlack, "│ "_cp437},
                            {0, BarWhite, "Time Remaining: "},
                            {OneRowMinutesColumn, BarYellow, minutes},
                            {47, BarBlack, "│ "_cp437},
                            {0, BarWhite, "Baud: "},
                            {0, BarYellow, baud},
                            {61, BarBlack, "│ "_cp437},
                            {0, BarYellow, "["},
                            {0, BarWhite, ChatOpen ? "Alt-X" : "Alt-C"},
                            {0, BarYellow, "] "},
                            {0, BarWhite, ChatOpen ? "Exit Chat" : "Chat"}});
}

}  // namespace

void FitStatusBar() {
  if (StatusBar.Rows == 0) return;
  bool chatShown = StatusBar.Rows == 1 && ChatOpen;
  if (StatusBar.Rows != StatusBarRows() || StatusBar.ChatShown != chatShown) ShowStatusBar();
}

void ShowStatusBar() {
  StatusBar.Rows = StatusBarRows();
  StatusBar.ChatShown = StatusBar.Rows == 1 && ChatOpen;
  if (StatusBar.Rows == 1) {
    ShowOneRowStatusBar();
    return;
  }
  const std::string blanks(79, ' ');
  ConsolePutAt(1, 24, BarWhite, blanks);
  ConsolePutAt(1, 25, BarWhite, blanks);
  DrawBarRow(24, {{4, BarWhite, "Current Player"},
                  {23, BarBlack, "│  "_cp437},
                  {0, BarYellow, "───════ "_cp437},
                  {0, BarWhite, " Tolvex ver 1.0  "},
                  {0, BarYellow, "════───  "_cp437},
                  {0, BarBlack, "│ "_cp437},
                  {0, BarYellow, "["},
                  {0, BarWhite, "Alt-C"},
                  {0, BarYellow, "] "},
                  {0, BarWhite, "Chat"}});

  std::string name = ShownCallerName();
  // A name too long to centre under the caption starts at the left edge.
  int nameColumn = 11 - static_cast<int>(name.size() / 2);
  if (nameColumn < 1) nameColumn = 1;
  std::string minutes = MinutesLeftText + "  ";
  std::string baud = BaudText();
  ConsolePutAt(nameColumn, 25, BarYellow, name);
  DrawBarRow(25, {{23, BarBlack, "│  "_cp437},
                  {0, BarWhite, "Time Remaining: "},
                  {0, BarYellow, minutes},
                  {48, BarWhite, "Baud: "},
                  {0, BarYellow, baud},
                  {60, BarBlack, "│ "_cp437},
                  {0, BarYellow, "["},
                  {0, BarWhite, "Alt-X"},
                  {0, BarYellow, "] "},
                  {0, BarWhite, "Exit Chat"}});
}

void ResetTimeLimit() {
  MinutesLeftText.clear();
  PrevMinutesLeftText.clear();
  WarnedThree = WarnedTwo = WarnedOne = false;
  InactivityCount = 0;
  EndMinute = 0;
  StartMinute = 0;
  TimeAllowed = 0;
  BoardShown = false;
  StatusBar = StatusBarState();
}
