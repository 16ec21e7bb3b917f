// The screen model: an ANSI interpreter with the manners of the PC's console driver. It wraps
// at column 80 at once, scrolls at its last row (25), homes the cursor on ESC[2J, and keeps only
// the position on ESC[s.
#include "platform/text/screen_model.h"

#include <algorithm>

namespace {

constexpr std::uint8_t Escape = 0x1B;
// A sequence longer than this is not one the door or a terminal sends; it is dropped.
constexpr std::size_t MaxSequenceLength = 64;

// The value of one SGR field: decimal digits only, empty meaning 0, large values held at a
// bound so that no number wraps round into a colour; -1 for a field of anything else.
int SgrFieldValue(std::string_view field) {
  int value = 0;
  for (char digit : field) {
    if (digit < '0' || digit > '9') return -1;
    value = std::min(value * 10 + (digit - '0'), 9999);
  }
  return value;
}

}  // namespace

ScreenModel::ScreenModel(int rows) : rows_(std::clamp(rows, 1, ScreenRows)) {
  cells_.fill(ScreenCell{});
}

void ScreenModel::SetRows(int rows) {
  rows_ = std::clamp(rows, 1, ScreenRows);
  row_ = std::min(row_, rows_);
  savedRow_ = std::min(savedRow_, rows_);
}

const ScreenCell& ScreenModel::Cell(int column, int row) const {
  column = std::clamp(column, 1, ScreenColumns);
  row = std::clamp(row, 1, rows_);
  return cells_[static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1))];
}

std::string ScreenModel::RowText(int row, int firstColumn, int lastColumn) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int column = std::max(firstColumn, 1); column <= std::min(lastColumn, ScreenColumns);
       ++column) {
    text += static_cast<char>(Cell(column, row).Character);
  }
  return text;
}

void ScreenModel::Clear(std::uint8_t attribute) {
  cells_.fill(ScreenCell{' ', attribute});
  column_ = 1;
  row_ = 1;
}

void ScreenModel::PutAt(int column, int row, std::uint8_t attribute, std::string_view text) {
  if (row < 1 || row > rows_) return;
  for (char character : text) {
    if (column > ScreenColumns) break;
    if (column >= 1) {
      cells_[static_cast<std::size_t>((row - 1) * ScreenColumns + (column - 1))] =
          ScreenCell{static_cast<std::uint8_t>(character), attribute};
    }
    ++column;
  }
}

void ScreenModel::Feed(std::string_view bytes) {
  for (char raw : bytes) {
    auto byte = static_cast<std::uint8_t>(raw);
    switch (state_) {
      case ParseState::Escape:
        if (byte == '[') {
          state_ = ParseState::Sequence;
          parameters_.clear();
          continue;
        }
        // ESC followed by anything else is no sequence of this terminal: the ESC is dropped
        // and the byte taken as it comes.
        state_ = ParseState::Ground;
        break;
      case ParseState::Sequence:
        if (byte >= 0x20 && byte <= 0x3F) {
          // One byte past the limit is kept, to mark the sequence as overlong.
          if (parameters_.size() <= MaxSequenceLength) {
            parameters_ += static_cast<char>(byte);
          }
          continue;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
          if (parameters_.size() <= MaxSequenceLength) RunSequence(static_cast<char>(byte));
          state_ = ParseState::Ground;
          continue;
        }
        // A control character breaks the sequence off and is taken as it comes.
        state_ = ParseState::Ground;
        break;
      case ParseState::Ground:
        break;
    }
    switch (byte) {
      case Escape:
        state_ = ParseState::Escape;
        break;
      case '\a':
        ++bells_;
        break;
      case '\b':
        if (column_ > 1) --column_;
        break;
      case '\t':
        column_ = std::min(ScreenColumns, (column_ - 1) / 8 * 8 + 9);
        break;
      case '\n':
        LineFeed();
        break;
      case '\r':
        column_ = 1;
        break;
      default:
        PutCharacter(byte);
        break;
    }
  }
}

void ScreenModel::PutCharacter(std::uint8_t character) {
  cells_[static_cast<std::size_t>((row_ - 1) * ScreenColumns + (column_ - 1))] =
      ScreenCell{character, attribute_};
  if (++column_ > ScreenColumns) {
    if (wrap_) {
      column_ = 1;
      LineFeed();
    } else {
      column_ = ScreenColumns;
    }
  }
}

void ScreenModel::LineFeed() {
  if (row_ < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void ScreenModel::ScrollUp() {
  auto end = UsedEnd();
  std::copy(cells_.begin() + ScreenColumns, end, cells_.begin());
  std::fill(end - ScreenColumns, end, ScreenCell{' ', attribute_});
}

std::array<ScreenCell, ScreenColumns * ScreenRows>::iterator ScreenModel::UsedEnd() {
  return cells_.begin() + rows_ * ScreenColumns;
}

int ScreenModel::Parameter(int index, int fallback) const {
  // Parameters are decimal numbers separated by ";"; a missing or zero one takes the fallback.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any = false;
  for (std::size_t i = start; i < parameters_.size() && parameters_[i] != ';'; ++i) {
    if (parameters_[i] >= '0' && parameters_[i] <= '9') {
      value = std::min(value * 10 + (parameters_[i] - '0'), 9999);
      any = true;
    }
  }
  return any && value != 0 ? value : fallback;
}

void ScreenModel::RunSequence(char final) {
  // Intermediate bytes make the final byte another function, and a private marker ("<", "=",
  // ">" or "?" first) makes it some terminal's own; the PC knows none of those but the line-wrap
  // mode, so they are skipped rather than taken for the plain sequence.
  if (parameters_.find_first_of(" !\"#$%&'()*+,-./") != std::string::npos) return;
  bool privateMarker = !parameters_.empty() && parameters_[0] >= '<';
  if (privateMarker && final != 'h' && final != 'l') return;
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(Parameter(0, 1), 1, rows_);
      column_ = std::clamp(Parameter(1, 1), 1, ScreenColumns);
      break;
    case 'A':
      row_ = std::max(1, row_ - Parameter(0, 1));
      break;
    case 'B':
      row_ = std::min(rows_, row_ + Parameter(0, 1));
      break;
    case 'C':
      column_ = std::min(ScreenColumns, column_ + Parameter(0, 1));
      break;
    case 'D':
      column_ = std::max(1, column_ - Parameter(0, 1));
      break;
    case 'J': {
      int mode = Parameter(0, 0);
      auto cursor = cells_.begin() + (row_ - 1) * ScreenColumns + (column_ - 1);
      // Other modes (3 clears a terminal's scroll-back) have nothing to erase here.
      if (mode == 2) {
        Clear(attribute_);
      } else if (mode == 1) {
        std::fill(cells_.begin(), cursor + 1, ScreenCell{' ', attribute_});
      } else if (mode == 0) {
        std::fill(cursor, UsedEnd(), ScreenCell{' ', attribute_});
      }
      break;
    }
    case 'K': {
      int mode = Parameter(0, 0);
      auto lineStart = cells_.begin() + (row_ - 1) * ScreenColumns;
      auto cursor = lineStart + (column_ - 1);
      auto lineEnd = lineStart + ScreenColumns;
      if (mode == 2) {
        std::fill(lineStart, lineEnd, ScreenCell{' ', attribute_});
      } else if (mode == 1) {
        std::fill(lineStart, cursor + 1, ScreenCell{' ', attribute_});
      } else if (mode == 0) {
        std::fill(cursor, lineEnd, ScreenCell{' ', attribute_});
      }
      break;
    }
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      savedColumn_ = column_;
      savedRow_ = row_;
      break;
    case 'u':
      column_ = savedColumn_;
      row_ = savedRow_;
      break;
    case 'h':
    case 'l':
      // Line wrap is mode 7, with or without a private marker ("?" or "=").
      if (Parameter(0, 0) == 7) wrap_ = final == 'h';
      break;
    default:
      break;
  }
}

void ScreenModel::SelectGraphicRendition() {
  std::size_t start = 0;
  while (true) {
    std::size_t end = parameters_.find(';', start);
    std::string_view field(parameters_);
    field = field.substr(start, end == std::string::npos ? end : end - start);
    int code = SgrFieldValue(field);
    int foreground = attribute_ & 0x0F;
    int background = (attribute_ >> 4) & 0x07;
    bool blink = (attribute_ & 0x80) != 0;
    if (code == 0) {
      foreground = 7;
      background = 0;
      blink = false;
    } else if (code == 1) {
      foreground |= 0x08;
    } else if (code == 5) {
      blink = true;
    } else if (code == 7) {
      int low = foreground & 0x07;
      foreground = (foreground & 0x08) | background;
      background = low;
    } else if (code == 8) {
      foreground = (foreground & 0x08) | background;
    } else if (code == 22) {
      foreground &= 0x07;
    } else if (code == 25) {
      blink = false;
    } else if (code >= 30 && code <= 37) {
      foreground = (foreground & 0x08) | PcColourOfAnsi[code - 30];
    } else if (code == 39) {
      foreground = (foreground & 0x08) | 7;
    } else if (code >= 40 && code <= 47) {
      background = PcColourOfAnsi[code - 40];
    } else if (code == 49) {
      background = 0;
    } else if (code >= 90 && code <= 97) {
      foreground = 0x08 | PcColourOfAnsi[code - 90];
    } else if (code >= 100 && code <= 107) {
      background = PcColourOfAnsi[code - 100];
    }
    attribute_ = MakeAttribute(foreground, background, blink);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}
