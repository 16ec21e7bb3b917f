// The sysop's console drawn by difference, under any picture a stream can make: the input's
// first byte chooses where the stream is cut in two; after each part the renderer brings the
// terminal up to the screen model, and the terminal (read back as the tests read it) must show
// every cell in its character and colours, and the cursor where the model has it.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_platform.h"
#include "platform/terminal/terminal_renderer.h"
#include "platform/text/screen_model.h"
#include "tests/support/terminal_reader.h"

namespace {

// A NUL in a cell shows as a blank, as on the PC.
ScreenCell AsShown(ScreenCell cell) {
  if (cell.Character == 0) cell.Character = ' ';
  return cell;
}

bool ShowsTheModel(const TerminalReader& terminal, const ScreenModel& model) {
  const ScreenModel& shown = terminal.Screen();
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!(shown.Cell(column, row) == AsShown(model.Cell(column, row)))) return false;
    }
  }
  return shown.CursorColumn() == model.CursorColumn() && shown.CursorRow() == model.CursorRow();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes = InputText(data + 1, size - 1);
  std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  ScreenModel model;
  TerminalRenderer renderer;
  TerminalReader terminal;
  model.Feed(bytes.substr(0, cut));
  terminal.Feed(renderer.Present(model));
  Require(ShowsTheModel(terminal, model));
  model.Feed(bytes.substr(cut));
  terminal.Feed(renderer.Present(model));
  Require(ShowsTheModel(terminal, model));
  return 0;
}
