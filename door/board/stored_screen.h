// Stored screens drawn as box art with a colour layer (platform/text/picture_encoder.h) and cut, at
// compile time, into the chunks of at most 255 characters that SendText takes. A screen's
// source is its picture: rows of characters, a colour letter for each cell, and the attribute
// of each letter.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/text/picture_encoder.h"

// The part of the screen that a stored screen writes, in screen rows and columns. Every row
// from 1 to LastRow is still reached with a cursor position, so that the screen ends with the
// cursor there.
struct ScreenArea {
  int FirstRow, LastRow, FirstColumn, LastColumn;
  int EndRow;  // the row the cursor is stepped down to at the end
};

namespace stored_screen_detail {

using namespace picture_encoder_detail;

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

struct ChunkedScreen {
  std::array<std::array<char, ChunkLimit>, MaxChunks> Bytes{};
  std::array<std::size_t, MaxChunks> Lengths{};
  std::size_t Count = 0;
};

struct ChunkWriter {
  const ScreenArt& Art;
  ChunkedScreen Screen;
  int Colour = UnknownColour;  // the attribute in effect on the terminal

  constexpr char ArtAt(int row, int column) const { return PictureCharacter(Art, row, column); }
  // The attribute a cell asks for, or UnknownColour for a gap.
  constexpr int ColourAt(int row, int column) const { return PictureColour(Art, row, column); }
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
