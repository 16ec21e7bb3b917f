// The line-key filter: a small state machine over the received bytes.
#include "door/caller/line_keys.h"

#include "door/serial/com_port.h"
#include "platform/pc/key_codes.h"

namespace {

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
  if (byte == EscapeKey) {
    LineState = LineSequence::Escape;
    return false;
  }
  if (byte == 0) return false;
  key = static_cast<char>(byte == DeleteByte ? BackspaceKey : byte);
  return true;
}

}  // namespace

bool TakeLineKey(char& key) {
  while (!ComRxEmpty()) {
    if (FilterLineByte(static_cast<unsigned char>(ComGetChar()), key)) return true;
  }
  return false;
}

void ResetLineKeys() {
  LineState = LineSequence::Ground;
}
