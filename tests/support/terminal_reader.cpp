// The test-side terminal reader.
#include "tests/support/terminal_reader.h"

#include "platform/text/cp437.h"

void TerminalReader::Feed(std::string_view bytes) {
  for (char raw : bytes) {
    auto byte = static_cast<unsigned char>(raw);
    TrackSequences(byte);
    if (continuationsLeft_ > 0 && (byte & 0xC0) == 0x80) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--continuationsLeft_ == 0) TakeCharacter(codePoint_);
      continue;
    }
    continuationsLeft_ = 0;
    if (byte < 0x80) {
      TakeCharacter(byte);
    } else if ((byte & 0xE0) == 0xC0) {
      codePoint_ = byte & 0x1F;
      continuationsLeft_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      codePoint_ = byte & 0x0F;
      continuationsLeft_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      codePoint_ = byte & 0x07;
      continuationsLeft_ = 3;
    } else {
      TakeCharacter(U'\uFFFD');
    }
  }
}

void TerminalReader::TakeCharacter(char32_t codePoint) {
  if (codePoint < 0x80) {
    char byte = static_cast<char>(codePoint);
    screen_.Feed(std::string_view(&byte, 1));
    return;
  }
  int character = UnicodeToCp437(codePoint);
  if (character < 0) character = '?';
  if (character < 0x20 || character == 0x7F) {
    // A glyph of the PC's control range is a character here, not a control: it is put in the
    // cell, and the cursor moves on as after any character.
    char glyph = static_cast<char>(character);
    screen_.PutAt(screen_.CursorColumn(), screen_.CursorRow(), screen_.CurrentAttribute(),
                  std::string_view(&glyph, 1));
    screen_.Feed("\x1b[C");
    return;
  }
  char byte = static_cast<char>(character);
  screen_.Feed(std::string_view(&byte, 1));
}

void TerminalReader::TrackSequences(unsigned char byte) {
  switch (sequence_) {
    case SequenceState::Ground:
      if (byte == 0x1B) sequence_ = SequenceState::Escape;
      break;
    case SequenceState::Escape:
      sequence_ = byte == '[' ? SequenceState::Csi : SequenceState::Ground;
      parameters_.clear();
      break;
    case SequenceState::Csi:
      if (byte >= 0x20 && byte <= 0x3F) {
        parameters_ += static_cast<char>(byte);
      } else {
        if (byte == 't')
          windowRequests_.push_back(parameters_);
        else if (byte == 'm')
          colourSequences_.push_back(parameters_);
        else if ((byte == 'h' || byte == 'l') && parameters_ == "?7")
          lineWrap_ = byte == 'h';
        sequence_ = byte == 0x1B ? SequenceState::Escape : SequenceState::Ground;
      }
      break;
  }
}

void TerminalReader::MarkAllCells(char marker) {
  for (int row = 1; row <= screen_.Rows(); ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      screen_.PutAt(column, row, screen_.Cell(column, row).Attribute, std::string_view(&marker, 1));
    }
  }
}

bool TerminalReader::ShowsAt(int column, int row, std::string_view cp437Text) const {
  return screen_.RowText(row, column, column + static_cast<int>(cp437Text.size()) - 1) == cp437Text;
}

bool TerminalReader::Find(std::string_view cp437Text, int* column, int* row) const {
  for (int r = 1; r <= screen_.Rows(); ++r) {
    std::size_t at = screen_.RowText(r).find(cp437Text);
    if (at != std::string::npos) {
      if (column != nullptr) *column = static_cast<int>(at) + 1;
      if (row != nullptr) *row = r;
      return true;
    }
  }
  return false;
}

std::string TerminalReader::Dump() const {
  std::string text;
  for (int r = 1; r <= screen_.Rows(); ++r) text += Cp437TextToUtf8(screen_.RowText(r)) + "\n";
  return text;
}
