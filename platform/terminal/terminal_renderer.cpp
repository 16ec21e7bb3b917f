// The terminal renderer: a screen refresh by difference. It keeps what the terminal shows and
// sends only the cells that changed, each in explicit colours, so that nothing depends on the
// terminal's own wrapping, clearing or colour theme.
#include "platform/terminal/terminal_renderer.h"

#include <algorithm>

#include "platform/text/cp437.h"

namespace {

constexpr int MaxBellsPerFrame = 3;

// Line wrap off: a character written in column 80, even in the last row, never moves the
// cursor on or scrolls, on any terminal.
constexpr const char* WrapOff = "\x1b[?7l";
constexpr const char* WrapOn = "\x1b[?7h";
constexpr const char* CursorHidden = "\x1b[?25l";
constexpr const char* CursorShown = "\x1b[?25h";
constexpr const char* ColoursReset = "\x1b[0m";
constexpr const char* ScreenErased = "\x1b[2J";

std::string CursorPosition(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The glyph of a cell. A character that the table would give as a control code is drawn as
// a blank, so that it can never move the terminal's cursor.
std::string_view Glyph(std::uint8_t character) {
  std::string_view glyph = Cp437CharacterAsUtf8(character);
  if (glyph.empty() || static_cast<unsigned char>(glyph[0]) < 0x20 || glyph[0] == 0x7F) return " ";
  return glyph;
}

bool IsBlank(const ScreenCell& cell) {
  bool blankCharacter = cell.Character == ' ' || cell.Character == 0 || cell.Character == 0xFF;
  return blankCharacter && AttributeBackground(cell.Attribute) == 0;
}

}  // namespace

void TerminalRenderer::MoveTo(std::string& out, int column, int row) {
  if (column == column_ && row == row_) return;
  out += CursorPosition(column, row);
  column_ = column;
  row_ = row;
}

void TerminalRenderer::SetAttribute(std::string& out, std::uint8_t attribute) {
  if (attribute == attribute_) return;
  // Every change starts from 0, so no earlier attribute of the terminal lingers, and a bright
  // colour is the bright colour itself: bold may mean only a heavier font.
  int foreground = AttributeForeground(attribute);
  int foregroundCode =
      foreground < 8 ? 30 + AnsiColourOfPc[foreground] : 90 + AnsiColourOfPc[foreground - 8];
  out += "\x1b[0;" + std::to_string(foregroundCode) + ";" +
         std::to_string(40 + AnsiColourOfPc[AttributeBackground(attribute)]);
  if (AttributeBlinks(attribute)) out += ";5";
  out += "m";
  attribute_ = attribute;
}

void TerminalRenderer::SetTerminalSize(int columns, int rows) {
  visibleColumns_ = std::clamp(columns, 1, ScreenColumns);
  visibleRows_ = std::clamp(rows, 1, ScreenRows);
  known_ = false;
}

std::string TerminalRenderer::Present(const ScreenModel& screen) {
  std::string out;
  bool all = !known_;
  if (all) {
    out += WrapOff;
    out += CursorHidden;
    out += ColoursReset;
    out += ScreenErased;
    attribute_ = -1;
    column_ = 0;
    row_ = 0;
  }
  bool drewCells = false;
  for (int row = 1; row <= visibleRows_; ++row) {
    for (int column = 1; column <= visibleColumns_; ++column) {
      const ScreenCell& cell = screen.Cell(column, row);
      ScreenCell& shown = shown_[static_cast<std::size_t>((row - 1) * ScreenColumns + column - 1)];
      if (!all && cell == shown) continue;
      if (!drewCells && !all) out += CursorHidden;
      drewCells = true;
      MoveTo(out, column, row);
      SetAttribute(out, cell.Attribute);
      out += Glyph(cell.Character);
      shown = cell;
      // After the last column terminals disagree on where the cursor is; it is placed anew.
      column_ = column < visibleColumns_ ? column + 1 : 0;
    }
  }
  MoveTo(out, std::min(screen.CursorColumn(), visibleColumns_),
         std::min(screen.CursorRow(), visibleRows_));
  if (drewCells) out += CursorShown;
  if (all) {
    drawn_ = true;
    known_ = true;
  }
  // A new screen model counts its bells from 0 again.
  if (screen.BellCount() < bellsRung_) bellsRung_ = 0;
  // A terminal that was behind rings only a few of the bells it missed: they come late, and
  // what one frame holds stays bounded however long it was behind.
  out.append(static_cast<std::size_t>(std::min(screen.BellCount() - bellsRung_, MaxBellsPerFrame)),
             '\a');
  bellsRung_ = screen.BellCount();
  return out;
}

std::string TerminalRenderer::Leave(const ScreenModel& screen) const {
  int lastRow = 0;
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!IsBlank(screen.Cell(column, row))) {
        lastRow = row;
        break;
      }
    }
  }
  return LeaveBelow(lastRow);
}

std::string TerminalRenderer::LeaveBelowAll() const {
  return LeaveBelow(visibleRows_);
}

std::string TerminalRenderer::LeaveBelow(int lastRow) const {
  if (!drawn_) return "";
  std::string out = std::string(ColoursReset) + WrapOn + CursorShown;
  if (lastRow < visibleRows_) {
    out += CursorPosition(1, lastRow + 1);
  } else {
    // The last row is taken: the terminal scrolls one row for the shell.
    out += CursorPosition(1, visibleRows_) + "\r\n";
  }
  return out;
}
