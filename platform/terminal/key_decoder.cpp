// The key decoder: a state machine over the bytes of an xterm-like terminal (and the Linux
// console's own function keys) that gives the PC's keys.
#include "platform/terminal/key_decoder.h"

#include "platform/pc/key_codes.h"
#include "platform/text/cp437.h"

namespace {

// Longer parameters than this belong to no key; the sequence is still swallowed to its end.
constexpr std::size_t MaxParameterLength = 16;
// The largest number in a key's sequence: terminals send none near it (modifiers go to 16,
// function keys to 34). The numbers are held at it as they are read, so none can wrap round
// into a key, and a sequence with a larger one is no key.
constexpr int MaxParameterValue = 9999;

// Scan code of the key of each letter a to z, which Alt sends with the 0.
constexpr int LetterScanCode[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a to m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n to z
};

// The key that ESC followed by a printable character stands for (Alt held), or 0 for none.
int AltScanCode(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return LetterScanCode[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return LetterScanCode[byte - 'A'];
  if (byte >= '1' && byte <= '9') return ScanAltDigitOne + (byte - '1');
  if (byte == '0') return ScanAltDigitOne + 9;
  if (byte == '-') return ScanAltMinus;
  if (byte == '=') return ScanAltEquals;
  return 0;
}

// The key of a final letter of ESC[ or ESC O (the same letters in both forms), or 0.
int CursorKeyScanCode(char final) {
  switch (final) {
    case 'A':
      return ScanUp;
    case 'B':
      return ScanDown;
    case 'C':
      return ScanRight;
    case 'D':
      return ScanLeft;
    case 'E':
      return ScanCentre;
    case 'H':
      return ScanHome;
    case 'F':
      return ScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return ScanF1 + (final - 'P');
    default:
      return 0;
  }
}

// The key of ESC[ n ~ (the VT220 editing and function keys), or 0.
int TildeKeyScanCode(int number) {
  switch (number) {
    case 1:
    case 7:
      return ScanHome;
    case 2:
      return ScanInsert;
    case 3:
      return ScanDelete;
    case 4:
    case 8:
      return ScanEnd;
    case 5:
      return ScanPageUp;
    case 6:
      return ScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return ScanF1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return ScanF6 + (number - 17);
    case 23:
      return ScanF11;
    case 24:
      return ScanF12;
    default:
      return 0;
  }
}

// The first number of a sequence's digits and semicolons (0 when it has none), or -1 when any
// of its numbers is out of range.
int FirstParameter(std::string_view parameters) {
  int first = 0;
  int value = 0;
  bool inFirst = true;
  for (char c : parameters) {
    if (c == ';') {
      inFirst = false;
      value = 0;
      continue;
    }
    value = value * 10 + (c - '0');
    if (value > MaxParameterValue) return -1;
    if (inFirst) first = value;
  }
  return first;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char byte : bytes) TakeByte(static_cast<std::uint8_t>(byte));
}

std::uint8_t KeyDecoder::ReadKey() {
  if (keys_.empty()) return 0;
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Timeout() {
  if (state_ == State::Escape) {
    keys_.push_back(EscapeKey);
  } else if (state_ == State::Ss3 && parameters_.empty()) {
    // ESC O with nothing after it is Alt-O typed, not the start of a cursor key.
    Extended(ScanAltO);
  }
  // Anything else half-received is dropped: its meaning is unknown.
  state_ = State::Ground;
  utf8_.Reset();
}

void KeyDecoder::Extended(int scanCode) {
  keys_.push_back(ExtendedKeyPrefix);
  keys_.push_back(static_cast<std::uint8_t>(scanCode));
}

void KeyDecoder::TakeByte(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      TakeGround(byte);
      break;
    case State::Escape:
      TakeEscape(byte);
      break;
    case State::Csi:
    case State::Ss3:
      TakeCsi(byte);
      break;
    case State::CsiLinuxFunction:
      // The Linux console sends F1 to F5 as ESC[[A to ESC[[E.
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E')
        Extended(ScanF1 + (byte - 'A'));
      else if (byte < 0x20)
        TakeGround(byte);
      break;
    case State::Utf8:
      TakeUtf8(byte);
      break;
  }
}

void KeyDecoder::TakeGround(std::uint8_t byte) {
  if (byte == EscapeKey) {
    state_ = State::Escape;
  } else if (byte == DeleteByte || byte == BackspaceKey) {
    keys_.push_back(BackspaceKey);
  } else if (byte == 0) {
    Extended(ScanCtrlSpace);
  } else if (byte < 0x80) {
    keys_.push_back(byte);
  } else {
    TakeUtf8(byte);
  }
}

void KeyDecoder::TakeEscape(std::uint8_t byte) {
  state_ = State::Ground;
  if (byte == '[') {
    state_ = State::Csi;
    parameters_.clear();
  } else if (byte == 'O') {
    state_ = State::Ss3;
    parameters_.clear();
  } else if (byte == DeleteByte || byte == BackspaceKey) {
    Extended(ScanAltBackspace);
  } else if (byte < 0x20) {
    // ESC and then a control key (ESC ESC, ESC Enter): two keys pressed one after the other.
    keys_.push_back(EscapeKey);
    TakeGround(byte);
  } else if (int scanCode = AltScanCode(byte)) {
    Extended(scanCode);
  }
  // Alt with any other character is no key of the PC: swallowed.
}

void KeyDecoder::TakeCsi(std::uint8_t byte) {
  if (state_ == State::Csi && byte == '[' && parameters_.empty()) {
    state_ = State::CsiLinuxFunction;
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    if (parameters_.size() < MaxParameterLength + 1) parameters_ += static_cast<char>(byte);
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::Ground;
    FinishCsi(static_cast<char>(byte));
    return;
  }
  // A control byte breaks the sequence off and counts as itself.
  state_ = State::Ground;
  TakeGround(byte);
}

void KeyDecoder::FinishCsi(char final) {
  // Replies and private sequences (ESC[?..., ESC[>...) and over-long ones are no keys.
  if (parameters_.size() > MaxParameterLength) return;
  for (char c : parameters_) {
    if ((c < '0' || c > '9') && c != ';') return;
  }
  int number = FirstParameter(parameters_);
  if (number < 0) return;
  if (final == '~') {
    if (int scanCode = TildeKeyScanCode(number)) Extended(scanCode);
    return;
  }
  if (final == 'Z') {
    Extended(ScanShiftTab);
    return;
  }
  // A modifier parameter (ESC[1;5A for Ctrl-Up) gives the key itself: the PC's plain scan
  // code is what the door knows.
  if (int scanCode = CursorKeyScanCode(final)) Extended(scanCode);
}

void KeyDecoder::TakeUtf8(std::uint8_t byte) {
  if (state_ == State::Utf8 && (byte & 0xC0) != 0x80) {
    // The character broke off: it is dropped, and the byte starts afresh.
    utf8_.Reset();
    state_ = State::Ground;
    TakeGround(byte);
    return;
  }
  int codePoint = utf8_.Take(byte);
  state_ = utf8_.Begun() ? State::Utf8 : State::Ground;
  if (codePoint < 0) return;
  int character = UnicodeToCp437(static_cast<char32_t>(codePoint));
  if (character >= 0) keys_.push_back(static_cast<std::uint8_t>(character));
}
