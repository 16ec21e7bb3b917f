// The console drawn on an xterm-like terminal: the screen model's picture as the terminal's
// cells, by difference, in explicit colours and UTF-8, so that the sysop sees exactly what the
// caller's ANSI terminal shows, whatever the local terminal's own manners.
#pragma once

#include <array>
#include <string>

#include "platform/text/screen_model.h"

class TerminalRenderer {
 public:
  // The bytes that bring the terminal from what it shows to the model's cells and cursor, with
  // one bell for each BEL the model took since; empty when nothing changed. The first call
  // draws every cell.
  std::string Present(const ScreenModel& screen);
  // What the terminal shows is no longer known (it was resized): the next present draws all.
  void Invalidate() { known_ = false; }
  // The terminal's own size when it is smaller than the screen (it did not take 80x25): cells
  // outside it are left out, so that they do not land on the last row or column and garble
  // them; the next present draws all.
  void SetTerminalSize(int columns, int rows);
  // The rows and columns of the screen that the terminal shows.
  int VisibleRows() const { return visibleRows_; }
  int VisibleColumns() const { return visibleColumns_; }
  // Whether anything was drawn yet.
  bool Drawn() const { return drawn_; }

  // The bytes that hand the terminal back to the shell: colours reset, line wrap and cursor
  // on, the cursor at the start of the row below the last row with something on it. Empty
  // when nothing was ever drawn: the terminal still shows what it showed before.
  std::string Leave(const ScreenModel& screen) const;
  // The same when the screen cannot be looked at (a crash handler may not): the cursor goes
  // below everything the terminal shows.
  std::string LeaveBelowAll() const;

 private:
  void MoveTo(std::string& out, int column, int row);
  void SetAttribute(std::string& out, std::uint8_t attribute);
  std::string LeaveBelow(int lastRow) const;

  std::array<ScreenCell, ScreenColumns * ScreenRows> shown_{};  // what the terminal shows
  bool drawn_ = false;                                          // something was drawn
  bool known_ = false;  // shown_ holds the terminal's picture
  int bellsRung_ = 0;   // the model's BEL count that the terminal has rung
  int attribute_ = -1;  // the terminal's current colours, -1 when not known
  int column_ = 0;      // the terminal's cursor, 0 when not known
  int row_ = 0;
  int visibleColumns_ = ScreenColumns;  // the part of the screen the terminal can show
  int visibleRows_ = ScreenRows;
};
