// The 80x25 text screen as an ANSI terminal of the PC shows it: cells of a code page 437
// character and a PC attribute, a cursor, a saved cursor position, and a parser that resumes
// across split writes. The local console keeps one; the tests keep one for the caller's end,
// and one of fewer rows for a terminal that keeps its own size (80x24).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

// A PC text attribute: foreground in bits 0-3 (bit 3 bright), background in bits 4-6, blink
// in bit 7.
inline constexpr std::uint8_t MakeAttribute(int foreground, int background, bool blink = false) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   (blink ? 0x80 : 0));
}
inline constexpr int AttributeForeground(std::uint8_t attribute) {
  return attribute & 0x0F;
}
inline constexpr int AttributeBackground(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
inline constexpr bool AttributeBlinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

// The ANSI colour number (30 + n, 40 + n) of each PC colour 0..7. The two orders swap blue
// with red and brown with cyan, so the same table turns ANSI numbers back into PC colours.
inline constexpr int AnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr const auto& PcColourOfAnsi = AnsiColourOfPc;

struct ScreenCell {
  std::uint8_t Character = ' ';
  std::uint8_t Attribute = 0x07;  // light grey on black
  bool operator==(const ScreenCell&) const = default;
};

class ScreenModel {
 public:
  // A screen of the rows given (1 to ScreenRows), each of ScreenColumns cells.
  explicit ScreenModel(int rows = ScreenRows);

  // Interprets bytes as the terminal does: printable characters, BEL, BS, TAB, LF, CR, and the
  // sequences ESC[ ... H f A B C D J K m s u (others are skipped).
  void Feed(std::string_view bytes);
  // Writes characters from a cell on, in the attribute given, without moving the cursor and
  // without interpreting them; text past column 80 is cut.
  void PutAt(int column, int row, std::uint8_t attribute, std::string_view text);
  // Blanks the screen in the attribute given and homes the cursor.
  void Clear(std::uint8_t attribute);

  // The screen's rows: the cursor stays within them, and the last one scrolls.
  int Rows() const { return rows_; }
  // A terminal resized: the cells of the rows kept stay as they are, the cursor within them.
  void SetRows(int rows);

  const ScreenCell& Cell(int column, int row) const;  // 1-based
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  std::uint8_t CurrentAttribute() const { return attribute_; }
  // BEL characters interpreted so far.
  int BellCount() const { return bells_; }

  // The characters of a row, or of part of it, as code page 437 text.
  std::string RowText(int row, int firstColumn = 1, int lastColumn = ScreenColumns) const;

 private:
  enum class ParseState { Ground, Escape, Sequence };

  void PutCharacter(std::uint8_t character);
  void LineFeed();
  void ScrollUp();
  // The end of the cells of the rows in use.
  std::array<ScreenCell, ScreenColumns * ScreenRows>::iterator UsedEnd();
  void RunSequence(char final);
  void SelectGraphicRendition();
  int Parameter(int index, int fallback) const;

  std::array<ScreenCell, ScreenColumns * ScreenRows> cells_;
  int rows_ = ScreenRows;  // the rows in use, from the top of cells_
  int column_ = 1;         // cursor, 1-based
  int row_ = 1;
  int savedColumn_ = 1;  // ESC[s keeps the position only
  int savedRow_ = 1;
  std::uint8_t attribute_ = 0x07;  // attribute of the next character written
  int bells_ = 0;
  bool wrap_ = true;  // characters past column 80 go on at the next row
  ParseState state_ = ParseState::Ground;
  std::string parameters_;  // the text between ESC[ and the final byte
};
