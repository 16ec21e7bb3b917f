// Line input: the keyboard's line editor with its echo on the console, and the line reader of
// a script on standard input.
#include "platform/terminal/line_input.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc/key_codes.h"
#include "platform/seam/platform.h"

namespace {

struct LineInputState {
  // The last line at the keyboard ended with CR: an LF right after it belongs to that Enter.
  bool SkipLineFeed = false;
  // The last script line had characters past MaxLineLength.
  bool LineCut = false;
};

LineInputState LineInput;

bool IsControl(int byte) {
  return byte < 0x20 || byte == DeleteByte;
}

// The next key, or nothing once the keyboard is gone. A waiting program sleeps between keys.
std::optional<std::uint8_t> NextKey() {
  while (!KeyWaiting()) {
    if (!KeyboardAnswers()) return std::nullopt;
    Halt();
  }
  return ReadKey();
}

// The field from its start: the end of the line that fits, the cursor after it.
void RedrawField(int column, int row, int width, const std::string& line) {
  std::size_t shown = std::min(line.size(), static_cast<std::size_t>(width));
  ConsoleWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" +
               line.substr(line.size() - shown));
}

std::optional<std::string> ReadKeyboardLine(int fieldWidth) {
  const int column = ConsoleCursorColumn();
  const int row = ConsoleCursorRow();
  const std::size_t width = static_cast<std::size_t>(std::max(fieldWidth, 1));
  std::string line;
  for (;;) {
    std::optional<std::uint8_t> key = NextKey();
    if (!key || *key == CtrlCKey || *key == CtrlDKey) return std::nullopt;
    bool skipLineFeed = LineInput.SkipLineFeed;
    LineInput.SkipLineFeed = false;
    if (*key == EnterKey || *key == LineFeedKey) {
      if (*key == LineFeedKey && skipLineFeed && line.empty()) continue;
      LineInput.SkipLineFeed = *key == EnterKey;
      return line;
    }
    if (*key == ExtendedKeyPrefix) {
      // The scan code that follows is no character of the line.
      if (!NextKey()) return std::nullopt;
    } else if (*key == BackspaceKey) {
      if (line.empty()) continue;
      line.pop_back();
      if (line.size() < width)
        ConsoleWrite("\b \b");
      else
        RedrawField(column, row, static_cast<int>(width), line);
    } else if (IsControl(*key)) {
      continue;
    } else if (line.size() == MaxLineLength) {
      ConsoleWrite("\a");
    } else {
      line += static_cast<char>(*key);
      if (line.size() <= width)
        ConsoleWrite(std::string(1, static_cast<char>(*key)));
      else
        RedrawField(column, row, static_cast<int>(width), line);
    }
  }
}

std::optional<std::string> ReadScriptLine() {
  LineInput.LineCut = false;
  std::string line;
  int byte = ReadInputByte();
  if (byte < 0) return std::nullopt;
  // A last line without its LF still counts.
  for (; byte >= 0 && byte != LineFeedKey; byte = ReadInputByte()) {
    if (byte == EscapeKey) {
      // A key's sequence caught in the script (ESC [ or ESC O up to its final letter, or ESC
      // and one character) is no part of the answer, as it would not be at the keyboard.
      byte = ReadInputByte();
      if (byte == '[' || byte == 'O') {
        do byte = ReadInputByte();
        while (byte >= 0x20 && byte < 0x40);
      }
      if (byte == LineFeedKey || byte < 0) break;
    } else if (!IsControl(byte)) {
      if (line.size() < MaxLineLength)
        line += static_cast<char>(byte);
      else
        LineInput.LineCut = true;
    }
  }
  return line;
}

}  // namespace

std::optional<std::string> ReadConsoleLine(int fieldWidth) {
  if (!KeyboardAnswers()) return ReadScriptLine();
  LineInput.LineCut = false;
  return ReadKeyboardLine(fieldWidth);
}

bool LastLineCut() {
  return LineInput.LineCut;
}

void ResetLineInput() {
  LineInput = LineInputState();
}
