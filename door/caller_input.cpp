// Caller input: the one way a key reaches the door.
#include "door/caller_input.h"

#include "comm/com_port.h"
#include "door/carrier_log.h"
#include "door/chat.h"
#include "door/drop_file.h"
#include "door/terminal_output.h"
#include "door/time_limit.h"
#include "platform/platform.h"

std::string LastKey;
std::string ScanCode;
std::int16_t InactivityCount = 0;

namespace {

constexpr unsigned char EscapeByte = 27;
constexpr unsigned char DeleteByte = 127;
constexpr char BackspaceKey = 8;

// Where the caller's terminal is in an escape sequence: its arrows and function keys come as
// ESC "[" parameters and a final byte, or ESC "O" and one byte; the Linux console sends F1 to
// F5 as ESC "[[" and one byte.
enum class LineSequence { Ground, Escape, CsiStart, Csi, Ss3 };
LineSequence LineState = LineSequence::Ground;

// A byte from the line as the key it is, or nothing when it belongs to an escape sequence (read
// whole and dropped, so that none of its letters counts as typed), is a lone ESC, or is the
// character 0, which no caller types (a telnet client pads CR with it; line noise brings it). A
// control character inside a sequence breaks it off and counts as itself. DEL is Backspace, as
// most terminals send it for that key.
bool FilterLineByte(unsigned char byte, char& key) {
  switch (LineState) {
    case LineSequence::Escape:
      if (byte == '[') {
        LineState = LineSequence::CsiStart;
        return false;
      }
      if (byte == 'O') {
        LineState = LineSequence::Ss3;
        return false;
      }
      break;
    case LineSequence::CsiStart:
      if (byte == '[') {
        LineState = LineSequence::Ss3;
        return false;
      }
      LineState = LineSequence::Csi;
      [[fallthrough]];
    case LineSequence::Csi:
      if (byte >= 0x20 && byte <= 0x3F) return false;
      LineState = LineSequence::Ground;
      if (byte >= 0x40 && byte <= 0x7E) return false;
      break;
    case LineSequence::Ss3:
      LineState = LineSequence::Ground;
      if (byte >= 0x20 && byte <= 0x7E) return false;
      break;
    case LineSequence::Ground:
      break;
  }
  LineState = LineSequence::Ground;
  if (byte == EscapeByte) {
    LineState = LineSequence::Escape;
    return false;
  }
  if (byte == 0) return false;
  key = byte == DeleteByte ? BackspaceKey : static_cast<char>(byte);
  return true;
}

std::string UpperCased(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  return std::string(1, key);
}

[[noreturn]] void DisconnectIdleCaller() {
  SetColorAt(4, 7, 8, 46);
  SendText("Disconnected due to Inactivity");
  Delay(3000);
  SendText(EscPrefix + "0;37;40m" + EscPrefix + "2J");
  EndSession();
}

}  // namespace

bool TakeLineKey(char& key) {
  while (!ComRxEmpty()) {
    if (FilterLineByte(static_cast<unsigned char>(ComGetChar()), key)) return true;
  }
  return false;
}

void GetCallerKey() {
  InactivityCount = 0;
  if (!LocalMode && !ComCarrier()) LogCarrierLoss();

  // Every pass keeps the time limit; the halt between passes stands where a PC would spin, so a
  // waiting door costs no processor time and still wakes for the next key.
  char lineKey = 0;
  bool fromLine = false;
  while (!KeyWaiting() && !(fromLine = TakeLineKey(lineKey))) {
    CheckTimeLeft();
    if (InactivityCount == InactivityLimit) DisconnectIdleCaller();
    Halt();
  }

  // When both wait, both are taken and the local key is the one kept.
  if (!fromLine) fromLine = TakeLineKey(lineKey);
  if (fromLine) LastKey = UpperCased(lineKey);
  if (KeyWaiting()) {
    LastKey = UpperCased(static_cast<char>(ReadKey()));
    if (LastKey[0] == '\0') ScanCode = std::string(1, static_cast<char>(ReadKey()));
  }
  if (ScanCode == ".") {
    ChatWithSysop();
    // The pick panel's text and the command bar, whichever prompt the chat was opened from.
    DrawPickPanelText(false);
  }
}

void WaitForKey(std::string_view accepted) {
  do {
    GetCallerKey();
  } while (LastKey.empty() || LastKey[0] == '\0' ||
           accepted.find(LastKey[0]) == std::string_view::npos);
}
