// Stored screens drawn as box art with a colour layer and cut, at compile time, into the chunks
// of at most 255 characters that SendText takes. A screen's source is its picture: rows of
// characters, a colour letter for each cell, and the attribute of each letter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen_model.h"

// The picture of a stored screen and where it goes.
struct ScreenArt {
  std::span<const std::string_view> Rows;     // code page 437 characters, row 1 of the art first
  std::span<const std::string_view> Colours;  // a palette letter per cell; a blank keeps the
                                              // colour in effect (a gap between boxes)
  std::string_view Palette;                   // the colour letters; the first also fills gaps
  std::span<const std::uint8_t> Attributes;   // the PC attribute of each palette letter
  int TopRow = 1;                             // screen row of the art's first row
  int LeftColumn = 1;                         // screen column of the art's first column
};

// The part of the screen that a stored screen writes, in screen rows and columns. Every row
// from 1 to LastRow is still reached with a cursor position, so that the screen ends with the
// cursor there.
struct ScreenArea {
  int FirstRow, LastRow, FirstColumn, LastColumn;
  int EndRow;  // the row the cursor is stepped down to at the end
};

namespace stored_screen_detail {

/*
** Cutting a picture into chunks. A chunk holds at most 255 characters, as SendText takes them.
** A cut ends its chunk on a black background, so that whatever is sent between two chunks
** starts from a known colour. A cut inside a row also saves the cursor, and the next chunk
** restores it and sets its colour again; a chunk that begins a row sets its colour and places
** the cursor.
*/
inline constexpr std::size_t ChunkLimit = 255;
inline constexpr std::size_t MaxChunks = 24;

inline constexpr std::string_view SaveCursor = "\x1b[s";
inline constexpr std::string_view RestoreCursor = "\x1b[u";
inline constexpr std::string_view BlackBackground = "\x1b[40m";
inline constexpr std::string_view ResetColours = "\x1b[0m";
inline constexpr std::size_t CutInsideRow = SaveCursor.size() + BlackBackground.size();
inline constexpr std::size_t CutAtRowEnd = BlackBackground.size();

// No colour in effect is known: the start of a chunk.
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
// before a chunk carries into it.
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

struct ChunkedScreen {
  std::array<std::array<char, ChunkLimit>, MaxChunks> Bytes{};
  std::array<std::size_t, MaxChunks> Lengths{};
  std::size_t Count = 0;
};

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

struct ChunkWriter {
  const ScreenArt& Art;
  ChunkedScreen Screen;
  int Colour = UnknownColour;  // the attribute in effect on the terminal

  constexpr char ArtAt(int row, int column) const {
    return Art.Rows[static_cast<std::size_t>(row - Art.TopRow)]
                   [static_cast<std::size_t>(column - Art.LeftColumn)];
  }
  // The attribute a cell asks for, or UnknownColour for a gap.
  constexpr int ColourAt(int row, int column) const {
    char letter = Art.Colours[static_cast<std::size_t>(row - Art.TopRow)]
                             [static_cast<std::size_t>(column - Art.LeftColumn)];
    if (letter == ' ') return UnknownColour;
    return Art.Attributes[Art.Palette.find(letter)];
  }
  constexpr int GapColour() const { return Art.Attributes[0]; }

  constexpr std::size_t Length() const { return Screen.Lengths[Screen.Count]; }
  constexpr bool Fits(std::size_t more) const { return Length() + more <= ChunkLimit; }
  constexpr void Append(char character) {
    if (Length() == ChunkLimit) throw "a chunk overflows";
    Screen.Bytes[Screen.Count][Length()] = character;
    ++Screen.Lengths[Screen.Count];
  }
  constexpr void Append(std::string_view text) {
    for (char character : text) Append(character);
  }
  constexpr void SetColour(int colour) {
    Append(ColourChange(Colour, colour).View());
    Colour = colour;
  }
  constexpr void Cut(bool insideRow) {
    if (insideRow) Append(SaveCursor);
    Append(BlackBackground);
    if (++Screen.Count == MaxChunks) throw "too many chunks";
    Colour = UnknownColour;
  }
  // What writing a cell costs now: a gap keeps the colour in effect.
  constexpr std::size_t CellLength(int row, int column) const {
    int colour = ColourAt(row, column);
    if (colour == UnknownColour)
      return Colour == UnknownColour ? ColourChange(UnknownColour, GapColour()).Size + 1 : 1;
    return ColourChange(Colour, colour).Size + 1;
  }
  constexpr void WriteCell(int row, int column) {
    int colour = ColourAt(row, column);
    if (colour != UnknownColour)
      SetColour(colour);
    else if (Colour == UnknownColour)
      SetColour(GapColour());
    Append(ArtAt(row, column));
  }
  // The first colour that a row of the area asks for, or the one in effect when it asks for
  // none.
  constexpr int FirstColourOfRow(int row, const ScreenArea& area) const {
    for (int column = area.FirstColumn; column <= area.LastColumn; ++column) {
      if (ColourAt(row, column) != UnknownColour) return ColourAt(row, column);
    }
    return Colour == UnknownColour ? GapColour() : Colour;
  }
};

}  // namespace stored_screen_detail

// The chunks of the area of a picture, after an opening text (such as a screen clear) and up
// to the closing colour reset.
consteval stored_screen_detail::ChunkedScreen CutIntoChunks(const ScreenArt& art,
                                                            std::string_view opening,
                                                            ScreenArea area) {
  using namespace stored_screen_detail;
  if (!LayersAgree(art)) throw "the art and its colour layer do not cover the same cells";
  ChunkWriter out{art, {}, UnknownColour};
  out.Append(opening);
  for (int row = 1; row <= area.EndRow; ++row) {
    bool drawn = row >= area.FirstRow && row <= area.LastRow;
    Sequence start = RowStart(row, drawn ? area.FirstColumn : 1);
    // A row start stays with its first cell, so that no chunk ends on a bare cursor position.
    std::size_t needed =
        start.Size + (drawn ? out.CellLength(row, area.FirstColumn) + CutInsideRow : CutAtRowEnd);
    if (!out.Fits(needed)) {
      int colour = drawn ? out.FirstColourOfRow(row, area) : out.Colour;
      out.Cut(false);
      out.SetColour(colour == UnknownColour ? out.GapColour() : colour);
    }
    out.Append(start.View());
    if (!drawn) continue;
    for (int column = area.FirstColumn; column <= area.LastColumn; ++column) {
      std::size_t cut = column == area.LastColumn ? CutAtRowEnd : CutInsideRow;
      if (!out.Fits(out.CellLength(row, column) + cut)) {
        int colour =
            out.ColourAt(row, column) != UnknownColour ? out.ColourAt(row, column) : out.Colour;
        out.Cut(true);
        out.Append(RestoreCursor);
        out.SetColour(colour == UnknownColour ? out.GapColour() : colour);
      }
      out.WriteCell(row, column);
    }
  }
  if (!out.Fits(ResetColours.size())) throw "the last chunk has no room for the colour reset";
  out.Append(ResetColours);
  ++out.Screen.Count;
  return out.Screen;
}

// The chunks as the texts that SendText takes.
template <std::size_t Count>
constexpr std::array<std::string_view, Count> ChunkViews(
    const stored_screen_detail::ChunkedScreen& screen) {
  std::array<std::string_view, Count> views{};
  for (std::size_t i = 0; i < Count; ++i)
    views[i] = std::string_view(screen.Bytes[i].data(), screen.Lengths[i]);
  return views;
}
