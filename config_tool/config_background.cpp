// The background of the set-up form, ConfigBackground: drawn once below as a picture with a
// colour layer, and encoded at compile time into the ten pieces of ANSI text that the console
// takes one after the other.
#include "config_tool/config_background.h"

#include <algorithm>
#include <cstddef>

#include "platform/text/cp437.h"
#include "platform/text/picture_encoder.h"
#include "platform/text/screen_model.h"

namespace {

constexpr int ArtRows = 23;

// Rows 1 to 23 as the sysop sees them; rows 24 and 25 stay black.
constexpr std::string_view BackgroundArt[ArtRows] = {
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░┌───────────────────────────────────────░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░│  Tolvex Configuration File Utility.   ░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░│   ver1.0                              ░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░│                                       ░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░┌─────────────────────────────────────────────────────────────┐░░░░░░░░░░"_cp437,
    "░░░░░░░│ ┌────────────────────────────────────────────────────────┐  │░░░░░░░░░░"_cp437,
    "░░░░░░░│ │                                                        │  │░░░░░░░░░░"_cp437,
    "░░░░░░░│ └────────────────────────────────────────────────────────┘  │░░░░░░░░░░"_cp437,
    "░░░░░░░│                                                             │░░░░░░░░░░"_cp437,
    "░░░░░░░│                                                             │░░░░░░░░░░"_cp437,
    "░░░░░░░│                                                             │░░░░░░░░░░"_cp437,
    "░░░░░░░│                                                             │░░░░░░░░░░"_cp437,
    "░░░░░░░└─────────────────────────────────────────────────────────────┘░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
};

// The colour of every cell:
//   b bright white on blue (the backdrop)    s light grey on black (the shadows)
//   B bright blue on grey                    W bright white on grey
//   Y bright yellow on grey                  k black on grey
//   a blank keeps the colour that stands, which is always one on grey.
// The title box lights its top and left edge; the window's frame is dark along its top and
// left and lit along its right and bottom, and the prompt's box inside it the other way round.
constexpr std::string_view BackgroundColours[ArtRows] = {
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbB  WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW   ssbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbB   YYYYYY                              ssbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbB                                       ssbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbssssssssssssssssssssssssssssssssssssssssbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbb",
    "bbbbbbbk WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW  Wssbbbbbbbb",
    "bbbbbbbk W                                                        k  Wssbbbbbbbb",
    "bbbbbbbk kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk  Wssbbbbbbbb",
    "bbbbbbbk                                                             Wssbbbbbbbb",
    "bbbbbbbk                                                             Wssbbbbbbbb",
    "bbbbbbbk                                                             Wssbbbbbbbb",
    "bbbbbbbk                                                             Wssbbbbbbbb",
    "bbbbbbbWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWssbbbbbbbb",
    "bbbbbbbbbsssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
};

// The attributes of the letters b, s, B, W, Y and k, in that order.
constexpr std::uint8_t BackgroundAttributes[] = {0x1F, 0x07, 0x79, 0x7F, 0x7E, 0x70};
constexpr ScreenArt Background = {BackgroundArt, BackgroundColours, "bsBWYk", BackgroundAttributes};

consteval bool LayersCoverTheScreen() {
  for (int row = 0; row < ArtRows; ++row) {
    if (BackgroundArt[row].size() != ScreenColumns) return false;
  }
  return picture_encoder_detail::LayersAgree(Background);
}
static_assert(LayersCoverTheScreen(), "every row of the background needs 80 cells in both layers");

/*
** The encoder. The picture is one stream of characters that wraps from column 80 to the next
** row, with a colour change wherever the colour differs, each change the shortest one
** (platform/text/picture_encoder.h). The stream is cut between whole sequences into ten pieces of
** about the same length: the first begins by clearing the screen to black, each of the first
** nine ends by saving the cursor and the next begins by restoring it, and the last ends by
** resetting the colours.
*/
constexpr std::size_t StreamLimit = 4096;
constexpr std::size_t PieceLimit = 255;

constexpr std::string_view FirstPieceStart = "\x1b[40m\x1b[2J";
constexpr std::string_view SaveCursor = "\x1b[s";
constexpr std::string_view RestoreCursor = "\x1b[u";
constexpr std::string_view LastPieceEnd = "\x1b[0m";

struct Stream {
  char Bytes[StreamLimit] = {};
  bool CutBefore[StreamLimit + 1] = {};  // a piece may end before this byte
  std::size_t Size = 0;

  constexpr void Add(char byte) {
    if (Size == StreamLimit) throw "the background's stream overflows";
    Bytes[Size++] = byte;
  }
  constexpr void Add(std::string_view text) {
    for (char byte : text) Add(byte);
  }
  constexpr void MarkCut() { CutBefore[Size] = true; }
};

consteval Stream EncodePicture() {
  using namespace picture_encoder_detail;
  Stream stream;
  int standing = UnknownColour;
  for (int row = 1; row <= ArtRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      int wanted = PictureColour(Background, row, column);
      if (wanted == UnknownColour)
        wanted = standing == UnknownColour ? Background.Attributes[0] : standing;
      stream.MarkCut();
      if (wanted != standing) stream.Add(ColourChange(standing, wanted).View());
      standing = wanted;
      stream.Add(PictureCharacter(Background, row, column));
    }
  }
  stream.MarkCut();
  return stream;
}

struct Pieces {
  char Bytes[ConfigBackgroundPieces][PieceLimit] = {};
  std::size_t Sizes[ConfigBackgroundPieces] = {};
};

constexpr void Append(Pieces& pieces, std::size_t piece, std::string_view text) {
  for (char byte : text) {
    if (pieces.Sizes[piece] == PieceLimit) throw "a piece of the background overflows";
    pieces.Bytes[piece][pieces.Sizes[piece]++] = byte;
  }
}

consteval Pieces CutIntoPieces() {
  constexpr Stream stream = EncodePicture();
  constexpr std::size_t share = (stream.Size + ConfigBackgroundPieces - 1) / ConfigBackgroundPieces;
  Pieces pieces;
  std::size_t at = 0;
  for (std::size_t piece = 0; piece < ConfigBackgroundPieces; ++piece) {
    bool last = piece + 1 == ConfigBackgroundPieces;
    Append(pieces, piece, piece == 0 ? FirstPieceStart : RestoreCursor);
    // A piece takes its share and then runs on to the next place where it may be cut.
    std::size_t end = last ? stream.Size : std::min(stream.Size, at + share);
    while (!stream.CutBefore[end]) ++end;
    Append(pieces, piece, std::string_view(stream.Bytes + at, end - at));
    Append(pieces, piece, last ? LastPieceEnd : SaveCursor);
    at = end;
  }
  return pieces;
}

constexpr Pieces Encoded = CutIntoPieces();

constexpr std::array<std::string_view, ConfigBackgroundPieces> ViewsOf(const Pieces& pieces) {
  std::array<std::string_view, ConfigBackgroundPieces> views;
  for (std::size_t i = 0; i < ConfigBackgroundPieces; ++i)
    views[i] = std::string_view(pieces.Bytes[i], pieces.Sizes[i]);
  return views;
}

}  // namespace

extern const std::array<std::string_view, ConfigBackgroundPieces> ConfigBackground =
    ViewsOf(Encoded);
