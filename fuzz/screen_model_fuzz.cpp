// The ANSI screen model under any bytes a line can carry: the input's first byte chooses where
// the writes are split, the rest is the stream. Split or whole, the picture is the same, the
// cursor stays on the screen, and a clear and a positioned write still work afterwards.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_platform.h"
#include "platform/text/screen_model.h"

namespace {

bool SameScreen(const ScreenModel& a, const ScreenModel& b) {
  if (a.CursorColumn() != b.CursorColumn() || a.CursorRow() != b.CursorRow() ||
      a.CurrentAttribute() != b.CurrentAttribute() || a.BellCount() != b.BellCount())
    return false;
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!(a.Cell(column, row) == b.Cell(column, row))) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes = InputText(data + 1, size - 1);
  ScreenModel whole;
  whole.Feed(bytes);

  ScreenModel pieces;
  std::size_t step = 1 + data[0] % 16;
  for (std::size_t at = 0; at < bytes.size(); at += step) pieces.Feed(bytes.substr(at, step));
  Require(SameScreen(whole, pieces));
  Require(whole.CursorColumn() >= 1 && whole.CursorColumn() <= ScreenColumns);
  Require(whole.CursorRow() >= 1 && whole.CursorRow() <= ScreenRows);

  // Whatever came before, a sequence begun is ended by its final byte, and then the screen
  // answers as a fresh one does.
  whole.Feed("m\x1b[0m\x1b[2J\x1b[5;5HOK");
  Require(whole.RowText(5, 4, 7) == " OK ");
  Require(whole.Cell(5, 5).Attribute == 0x07);
  Require(whole.CursorColumn() == 7 && whole.CursorRow() == 5);
  return 0;
}
