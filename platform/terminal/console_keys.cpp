// Console key presses as PC keys. Alt with a letter, a digit, minus, equals or Backspace is the
// PC's Alt key code; the cursor and function keys are their plain scan codes whatever else is
// held, as the terminal's key decoder reads them.
#include "platform/terminal/console_keys.h"

#include "platform/pc/key_codes.h"
#include "platform/text/cp437.h"

namespace {

// Make codes of the keys below, on the PC's keyboard.
constexpr std::uint8_t MakeDigitOne = 2;
constexpr std::uint8_t MakeDigitZero = 11;
constexpr std::uint8_t MakeMinus = 12;
constexpr std::uint8_t MakeEquals = 13;
constexpr std::uint8_t MakeBackspace = 14;
constexpr std::uint8_t MakeTab = 15;
constexpr std::uint8_t MakeSpace = 57;
constexpr std::uint8_t MakeF11 = 87;
constexpr std::uint8_t MakeF12 = 88;

// The letters' rows of the PC's keyboard: Q to P, A to L, Z to M.
bool IsLetterKey(std::uint8_t scan) {
  return (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
}

// The scan code that Alt gives with this key, or 0.
int AltKeyCode(std::uint8_t scan) {
  if (IsLetterKey(scan)) return scan;
  if (scan >= MakeDigitOne && scan <= MakeDigitZero) return ScanAltDigitOne + (scan - MakeDigitOne);
  if (scan == MakeMinus) return ScanAltMinus;
  if (scan == MakeEquals) return ScanAltEquals;
  if (scan == MakeBackspace) return ScanAltBackspace;
  return 0;
}

// The scan code of a key that types no character: the cursor, editing and function keys.
int ExtendedKeyCode(std::uint8_t scan) {
  if (scan >= ScanF1 && scan <= ScanF1 + 9) return scan;
  if (scan >= ScanHome && scan <= ScanDelete && scan != 74 && scan != 78) return scan;
  if (scan == MakeF11) return ScanF11;
  if (scan == MakeF12) return ScanF12;
  return 0;
}

}  // namespace

void AppendConsoleKeys(const ConsoleKeyPress& press, std::deque<std::uint8_t>& keys) {
  if (!press.Down) return;
  int code = -1;
  bool extended = false;
  // AltGr is Ctrl and Alt together and types a character of its own.
  if (press.Alt && !press.Control && AltKeyCode(press.ScanCode) != 0) {
    code = AltKeyCode(press.ScanCode);
    extended = true;
  } else if (press.ScanCode == MakeTab && press.Shift) {
    code = ScanShiftTab;
    extended = true;
  } else if (press.ScanCode == MakeSpace && press.Control && !press.Alt) {
    code = ScanCtrlSpace;
    extended = true;
  } else if (press.Character != 0) {
    code = UnicodeToCp437(press.Character);
  } else if (int scan = ExtendedKeyCode(press.ScanCode)) {
    code = scan;
    extended = true;
  }
  if (code < 0) return;
  for (int i = 0; i < press.Repeat; ++i) {
    if (extended) keys.push_back(ExtendedKeyPrefix);
    keys.push_back(static_cast<std::uint8_t>(code));
  }
}
