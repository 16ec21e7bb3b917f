// The compile-time picture encoder of both programs: a picture is drawn in the source as rows
// of code page 437 characters with a colour layer of palette letters, and encoded into ANSI
// text, each colour change the shortest one. How the text is cut into the pieces that a
// program sends is the program's own (door/board/stored_screen.h,
// config_tool/config_background.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/screen_model.h"

// A picture and where it goes on the screen.
struct ScreenArt {
  std::span<const std::string_view> Rows;     // code page 437 characters, row 1 of the art first
  std::span<const std::string_view> Colours;  // a palette letter per cell; a blank keeps the
                                              // colour in effect (a gap between boxes)
  std::string_view Palette;                   // the colour letters; the first also fills gaps
  std::span<const std::uint8_t> Attributes;   // the PC attribute of each palette letter
  int TopRow = 1;                             // screen row of the art's first row
  int LeftColumn = 1;                         // screen column of the art's first column
};

namespace picture_encoder_detail {

// No colour in effect is known: the start of a text, or a gap in the colour layer.
inline constexpr int UnknownColour = -1;

// A short control sequence composed at compile time.
struct Sequence {
  std::array<char, 20> Text{};
  std::size_t Size = 0;

  constexpr void Add(char character) { Text[Size++] = character; }
  constexpr void Add(std::string_view text) {
    for (char character : text) Add(character);
  }
  constexpr void AddNumber(int value) {
    if (value >= 10) AddNumber(value / 10);
    Add(static_cast<char>('0' + value % 10));
  }
  constexpr std::string_view View() const { return {Text.data(), Size}; }
};

constexpr bool IsBright(int attribute) {
  return (attribute & 0x08) != 0;
}
constexpr bool Blinks(int attribute) {
  return (attribute & 0x80) != 0;
}
constexpr char ForegroundDigit(int attribute) {
  return static_cast<char>('0' + AnsiColourOfPc[attribute & 0x07]);
}
constexpr char BackgroundDigit(int attribute) {
  return static_cast<char>('0' + AnsiColourOfPc[(attribute >> 4) & 0x07]);
}

// The shortest sequence that turns one attribute into another. Only a reset takes brightness
// or blinking away; from an unknown colour the sequence resets first, so that nothing sent
// before the text carries into it.
constexpr Sequence ColourChange(int from, int to) {
  Sequence sequence;
  if (from == to) return sequence;
  sequence.Add("\x1b[");
  bool reset =
      from == UnknownColour || (IsBright(from) && !IsBright(to)) || (Blinks(from) && !Blinks(to));
  bool first = true;
  auto part = [&](std::string_view text) {
    if (!first) sequence.Add(';');
    sequence.Add(text);
    first = false;
  };
  if (reset) part("0");
  if (IsBright(to) && (reset || !IsBright(from))) part("1");
  if (Blinks(to) && (reset || !Blinks(from))) part("5");
  if (reset || ForegroundDigit(from) != ForegroundDigit(to)) {
    part("3");
    sequence.Add(ForegroundDigit(to));
  }
  if (reset || BackgroundDigit(from) != BackgroundDigit(to)) {
    part("4");
    sequence.Add(BackgroundDigit(to));
  }
  sequence.Add('m');
  return sequence;
}

// The cursor to column 1 of a row, then right to the first column the screen writes.
constexpr Sequence RowStart(int row, int firstColumn) {
  Sequence sequence;
  sequence.Add("\x1b[");
  if (row > 1) sequence.AddNumber(row);
  sequence.Add('H');
  if (firstColumn > 1) {
    sequence.Add("\x1b[");
    sequence.AddNumber(firstColumn - 1);
    sequence.Add('C');
  }
  return sequence;
}

// The character of a cell, in screen rows and columns.
constexpr char PictureCharacter(const ScreenArt& art, int row, int column) {
  return art.Rows[static_cast<std::size_t>(row - art.TopRow)]
                 [static_cast<std::size_t>(column - art.LeftColumn)];
}
// The attribute a cell asks for, or UnknownColour for a gap.
constexpr int PictureColour(const ScreenArt& art, int row, int column) {
  char letter = art.Colours[static_cast<std::size_t>(row - art.TopRow)]
                           [static_cast<std::size_t>(column - art.LeftColumn)];
  if (letter == ' ') return UnknownColour;
  return art.Attributes[art.Palette.find(letter)];
}

// Both layers must cover the same cells with known letters, or the writer would read past a
// row or draw a colour nobody chose.
constexpr bool LayersAgree(const ScreenArt& art) {
  if (art.Rows.size() != art.Colours.size() || art.Palette.size() != art.Attributes.size())
    return false;
  for (std::size_t row = 0; row < art.Rows.size(); ++row) {
    if (art.Rows[row].size() != art.Colours[row].size()) return false;
    for (std::size_t column = 0; column < art.Rows[row].size(); ++column) {
      char colour = art.Colours[row][column];
      if (colour == ' ' && art.Rows[row][column] != ' ') return false;
      if (colour != ' ' && art.Palette.find(colour) == std::string_view::npos) return false;
    }
  }
  return true;
}

}  // namespace picture_encoder_detail
