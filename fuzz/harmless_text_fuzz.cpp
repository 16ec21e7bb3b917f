// Outside text made harmless, under any bytes a drop file, a configuration or the player file
// can hold. What comes out holds no control character (C0, DEL, a C1 control in UTF-8), is no
// longer than what went in, and is its own harmless form. Shown on the screen at a cell, it
// draws its characters there in the colour in force and moves the cursor past them, and
// nothing else: no clear, no cursor move, no colour change, no bell. Shown on the sysop's UTF-8
// terminal, and written as it is to the log that a sysop shows there, it holds no code point
// that a terminal acts on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"

namespace {

// Where the text goes, and in what colour: bright yellow on blue, row 5 from column 10.
constexpr std::string_view Placing = "\x1b[0;1;33;44m\x1b[5;10H";
constexpr int Row = 5;
constexpr int Column = 10;
constexpr std::size_t RoomOnTheRow = ScreenColumns - Column + 1;

// Whether a text holds a C0 control, DEL or a C1 control as UTF-8 writes it. (A terminal shows
// the overlong and broken forms of UTF-8 as replacement characters.)
bool HoldsControl(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && at + 1 < text.size() &&
        (static_cast<std::uint8_t>(text[at + 1]) & 0xE0) == 0x80)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view given = InputText(data, size);
  const std::string shown = HarmlessText(given);
  Require(!HoldsControl(shown));
  Require(shown.size() <= given.size());
  Require(HarmlessText(shown) == shown);
  // Text without a control character is left alone.
  if (!HoldsControl(given)) Require(shown == given);

  const std::string onTheRow = shown.substr(0, RoomOnTheRow - 1);
  ScreenModel fed;
  fed.Feed(Placing);
  const std::uint8_t colour = fed.CurrentAttribute();
  fed.Feed(onTheRow);
  ScreenModel placed;
  placed.Feed(Placing);
  placed.PutAt(Column, Row, colour, onTheRow);
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column)
      Require(fed.Cell(column, row) == placed.Cell(column, row));
  Require(fed.CursorRow() == Row);
  Require(fed.CursorColumn() == Column + static_cast<int>(onTheRow.size()));
  Require(fed.CurrentAttribute() == colour);
  Require(fed.BellCount() == 0);

  // On the sysop's terminal every byte becomes its glyph, and none of them is a control.
  Require(!HoldsControl(Cp437TextToUtf8(shown)));
  return 0;
}
