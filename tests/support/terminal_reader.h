// The sysop's terminal as the tests read it: the bytes the terminal backend sends (cursor
// moves, explicit colours, UTF-8) turned back into code page 437 cells on a screen model of the
// terminal's rows, with the window requests and colour sequences among them noted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/screen_model.h"

class TerminalReader {
 public:
  // A terminal of the rows given (80 columns each), as a pty of that size shows it.
  explicit TerminalReader(int rows = ScreenRows) : screen_(rows) {}
  // The terminal's window resized: the rows kept keep what they show.
  void Resize(int rows) { screen_.SetRows(rows); }

  // Takes bytes as the terminal would; a character or sequence may be split across calls.
  void Feed(std::string_view bytes);

  const ScreenModel& Screen() const { return screen_; }
  // Overwrites every cell with the marker without moving the cursor, so that a test sees which
  // cells the next bytes draw.
  void MarkAllCells(char marker);
  // The parameters of each window request (CSI ... t) and colour sequence (CSI ... m) so far.
  const std::vector<std::string>& WindowRequests() const { return windowRequests_; }
  const std::vector<std::string>& ColourSequences() const { return colourSequences_; }
  // Whether the terminal wraps lines (ESC[?7h, its state at start) or not (ESC[?7l).
  bool LineWrap() const { return lineWrap_; }

  // Whether the row shows the code page 437 text from the column on.
  bool ShowsAt(int column, int row, std::string_view cp437Text) const;
  // Whether any row shows the text; the row and column where it begins.
  bool Find(std::string_view cp437Text, int* column = nullptr, int* row = nullptr) const;
  // The whole screen as text, a row per line, for messages of failed tests.
  std::string Dump() const;

 private:
  enum class SequenceState { Ground, Escape, Csi };

  void TrackSequences(unsigned char byte);
  void TakeCharacter(char32_t codePoint);

  ScreenModel screen_;
  std::vector<std::string> windowRequests_;
  std::vector<std::string> colourSequences_;
  bool lineWrap_ = true;
  SequenceState sequence_ = SequenceState::Ground;
  std::string parameters_;  // of the CSI sequence being read
  char32_t codePoint_ = 0;  // of the UTF-8 character being read
  int continuationsLeft_ = 0;
};
