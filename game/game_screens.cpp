// The game's stored screens: the board and its number grid, drawn once below as box art with a
// colour layer and cut into chunks for SendText at compile time; the cell table of the 80
// numbers; and the instructions screen.
#include "game/game_screens.h"

#include <array>
#include <cstddef>
#include <string>

#include "door/terminal_output.h"
#include "game/game_state.h"
#include "platform/cp437.h"

namespace {

constexpr int BoardRows = 23;
constexpr int BoardColumns = 79;

// The board, rows 1 to 23 and columns 1 to 79, as the caller sees it.
constexpr std::string_view BoardArt[BoardRows] = {
    "┌─────────────────────────────────────────────────────────────────────────────┐"_cp437,
    "│───────────────Number Board────────────────────Pay Off────────User Info──────│"_cp437,
    "│ ┌─────────────────────────────────────────┐┌───────────┐┌─────────────────┐ │"_cp437,
    "│ │┌──┐┌──┐┌──┐┌──┐┌──┐┌──┐┌──┐┌──┐┌──┐┌──┐ ││  Matches  ││      Name       │ │"_cp437,
    "│ ││01││02││03││04││05││06││07││08││09││10│ ││ 0 -   -100││                 │ │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││ 1 -     10││Time Left  :     │ │"_cp437,
    "│ ││11││12││13││14││15││16││17││18││19││20│ ││ 2 -    100││Turns Used :     │ │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││ 3 -  1,000││Turns Left :     │ │"_cp437,
    "│ ││21││22││23││24││25││26││27││28││29││30│ ││ 4 -  2,000││Hits       :     │ │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││ 5 -  3,000││   Your Score    │ │"_cp437,
    "│ ││31││32││33││34││35││36││37││38││39││40│ ││ 6 -  5,000││                 │ │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││ 7 - 10,000│└─────────────────┘ │"_cp437,
    "│ ││41││42││43││44││45││46││47││48││49││50│ ││ 8 - 15,000│                    │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││ 9 - 20,000│                    │"_cp437,
    "│ ││51││52││53││54││55││56││57││58││59││60│ ││10 - 25,000│  ┌────────────┐    │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││11 - 30,000│  │   Tolvex   │█   │"_cp437,
    "│ ││61││62││63││64││65││66││67││68││69││70│ ││12 - 35,000│  │  Ver  1.0  │█   │"_cp437,
    "│ │├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤├──┤ ││13 - 40,000│  │    from    │█   │"_cp437,
    "│ ││71││72││73││74││75││76││77││78││79││80│ ││14 - 50,000│  │ \"Merrimax\" │█   │"_cp437,
    "│ │└──┘└──┘└──┘└──┘└──┘└──┘└──┘└──┘└──┘└──┘ ││15 -100,000│  └────────────┘█   │"_cp437,
    "│ └─────────────────────────────────────────┘└───────────┘   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀   │"_cp437,
    "│  (I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit                     │"_cp437,
    "└─────────────────────────────────────────────────────────────────────────────┘"_cp437,
};

// The colour of every cell of the board art, all on the grey background:
//   W bright white, k black, Y bright yellow, D dark grey (bold black);
//   a blank marks a gap between the boxes, grey with no foreground of its own.
// Raised boxes light their top and left edges, sunken ones their bottom and right edges.
constexpr std::string_view BoardColours[BoardRows] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "WkkkkkkkkkkkkkkkYYYYYYYYYYYYkkkkkkkkkkkkkkkkkkkkYYYYYYYkkkkkkkkYYYYYYYYYkkkkkkk",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWWWWWWWWWWWWWkkkkkkkkkkkkkkkkkkkW k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWYYYYYYYYYYYkkkkkkkkkkkkkkkkkkkW k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkkkkkkkkkkkkkkkkkkkkW k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkkkWWWWWWWWWWWWWWWWWW k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkk                    k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkk                    k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkk  WWWWWWWWWWWWWk    k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkk  WkkkkkkkkkkkkkD   k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkk  WkkkkkkkkkkkkkD   k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkk  WkkkkkkkkkkkkkD   k",
    "W kkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWkkWWk WWWWWWkkkkkkkk  WkkkkkkkkkkkkkD   k",
    "W kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk WWWWWWkkkkkkkk  WkkkkkkkkkkkkkD   k",
    "W kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWkkkkkkkkkkkk   DDDDDDDDDDDDDD   k",
    "W  kYkkkkkkkkkkkkkkkkYkkkkkkkkkkkkkkkYkkkkkkkkkkkkkkYkkkk                     k",
    "Wkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};

// Both layers must cover the same cells, or the encoder below would read past a row.
consteval bool LayersAgree() {
  for (int row = 0; row < BoardRows; ++row) {
    if (BoardArt[row].size() != BoardColumns || BoardColours[row].size() != BoardColumns)
      return false;
    for (int column = 0; column < BoardColumns; ++column) {
      char colour = BoardColours[row][static_cast<std::size_t>(column)];
      if (colour == ' ' && BoardArt[row][static_cast<std::size_t>(column)] != ' ') return false;
      if (colour != ' ' && colour != 'W' && colour != 'k' && colour != 'Y' && colour != 'D')
        return false;
    }
  }
  return true;
}
static_assert(LayersAgree(), "every board row needs 79 cells in both layers");

/*
** Cutting a picture into chunks. A chunk holds at most 255 characters, as SendText takes them.
** A cut ends its chunk on a black background, so that whatever is sent between two chunks
** starts from a known colour. A cut inside a row also saves the cursor, and the next chunk
** restores it and sets its colour again; a chunk that begins a row sets its colour and places
** the cursor.
*/
constexpr std::size_t ChunkLimit = 255;
constexpr std::size_t MaxChunks = 24;

constexpr std::string_view SaveCursor = "\x1b[s";
constexpr std::string_view RestoreCursor = "\x1b[u";
constexpr std::string_view BlackBackground = "\x1b[40m";
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::size_t CutInsideRow = SaveCursor.size() + BlackBackground.size();
constexpr std::size_t CutAtRowEnd = BlackBackground.size();

// A short control sequence composed at compile time.
struct Sequence {
  std::array<char, 16> Text{};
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

constexpr bool IsBright(char colour) {
  return colour == 'W' || colour == 'Y' || colour == 'D';
}

// The ANSI foreground digit of a colour letter.
constexpr char ForegroundDigit(char colour) {
  return colour == 'W' ? '7' : colour == 'Y' ? '3' : '0';
}

// The shortest sequence that turns colour "from" into colour "to" on the grey background. Only
// a reset takes the brightness away. "From" 0 means the terminal's colour is unknown: then the
// sequence resets first, so that no blink or brightness sent before a chunk carries into it.
constexpr Sequence ColourChange(char from, char to) {
  Sequence sequence;
  if (from == to) return sequence;
  sequence.Add("\x1b[");
  if (from == 0 || (IsBright(from) && !IsBright(to))) {
    sequence.Add(IsBright(to) ? "0;1;3" : "0;3");
    sequence.Add(ForegroundDigit(to));
    sequence.Add(";47");
  } else if (!IsBright(from) && IsBright(to)) {
    sequence.Add('1');
    if (ForegroundDigit(from) != ForegroundDigit(to)) {
      sequence.Add(";3");
      sequence.Add(ForegroundDigit(to));
    }
  } else {
    sequence.Add('3');
    sequence.Add(ForegroundDigit(to));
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

// The part of the board that a stored screen writes. Every row of the board is still reached
// with a cursor position, so that the screen ends with the cursor below the board.
struct ScreenArea {
  int FirstRow, LastRow, FirstColumn, LastColumn;
};

constexpr char ArtAt(int row, int column) {
  return BoardArt[row - 1][static_cast<std::size_t>(column - 1)];
}
constexpr char ColourAt(int row, int column) {
  return BoardColours[row - 1][static_cast<std::size_t>(column - 1)];
}

struct ChunkedScreen {
  std::array<std::array<char, ChunkLimit>, MaxChunks> Bytes{};
  std::array<std::size_t, MaxChunks> Lengths{};
  std::size_t Count = 0;
};

struct ChunkWriter {
  ChunkedScreen Screen;
  char Colour = 0;  // the colour in effect on the terminal, 0 at the start of a chunk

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
  constexpr void SetColour(char colour) {
    Append(ColourChange(Colour, colour).View());
    Colour = colour;
  }
  constexpr void Cut(bool insideRow) {
    if (insideRow) Append(SaveCursor);
    Append(BlackBackground);
    if (++Screen.Count == MaxChunks) throw "too many chunks";
    Colour = 0;
  }
  // What writing a cell costs now: a gap keeps the colour in effect.
  constexpr std::size_t CellLength(int row, int column) const {
    char colour = ColourAt(row, column);
    if (colour == ' ') return Colour == 0 ? ColourChange(0, 'k').Size + 1 : 1;
    return ColourChange(Colour, colour).Size + 1;
  }
  constexpr void WriteCell(int row, int column) {
    char colour = ColourAt(row, column);
    if (colour != ' ')
      SetColour(colour);
    else if (Colour == 0)
      SetColour('k');
    Append(ArtAt(row, column));
  }
};

// The first colour that a row of the area asks for, or the one in effect when it asks for none.
constexpr char FirstColourOfRow(int row, const ScreenArea& area, char inEffect) {
  for (int column = area.FirstColumn; column <= area.LastColumn; ++column) {
    if (ColourAt(row, column) != ' ') return ColourAt(row, column);
  }
  return inEffect == 0 ? 'k' : inEffect;
}

consteval ChunkedScreen CutIntoChunks(std::string_view opening, ScreenArea area) {
  ChunkWriter out;
  out.Append(opening);
  for (int row = 1; row <= BoardRows; ++row) {
    bool drawn = row >= area.FirstRow && row <= area.LastRow;
    Sequence start = RowStart(row, drawn ? area.FirstColumn : 1);
    // A row start stays with its first cell, so that no chunk ends on a bare cursor position.
    std::size_t needed =
        start.Size + (drawn ? out.CellLength(row, area.FirstColumn) + CutInsideRow : CutAtRowEnd);
    if (!out.Fits(needed)) {
      char colour = drawn ? FirstColourOfRow(row, area, out.Colour) : out.Colour;
      out.Cut(false);
      out.SetColour(colour == 0 ? 'k' : colour);
    }
    out.Append(start.View());
    if (!drawn) continue;
    for (int column = area.FirstColumn; column <= area.LastColumn; ++column) {
      std::size_t cut = column == area.LastColumn ? CutAtRowEnd : CutInsideRow;
      if (!out.Fits(out.CellLength(row, column) + cut)) {
        char colour = ColourAt(row, column) != ' ' ? ColourAt(row, column) : out.Colour;
        out.Cut(true);
        out.Append(RestoreCursor);
        out.SetColour(colour == 0 ? 'k' : colour);
      }
      out.WriteCell(row, column);
    }
  }
  if (!out.Fits(ResetColours.size())) throw "the last chunk has no room for the colour reset";
  out.Append(ResetColours);
  ++out.Screen.Count;
  return out.Screen;
}

template <std::size_t Count>
constexpr std::array<std::string_view, Count> ChunkViews(const ChunkedScreen& screen) {
  std::array<std::string_view, Count> views{};
  for (std::size_t i = 0; i < Count; ++i)
    views[i] = std::string_view(screen.Bytes[i].data(), screen.Lengths[i]);
  return views;
}

// The whole board, from a screen cleared to black.
constexpr ChunkedScreen BoardChunks = CutIntoChunks("\x1b[40m\x1b[2J", {1, BoardRows, 1, 79});
// The inside of the number grid: the numbers and the shared edges of the small boxes, without
// their outer edges (columns 4 and 43, rows 4 and 20).
constexpr ChunkedScreen GridChunks = CutIntoChunks("", {5, 19, 5, 42});

static_assert(BoardChunks.Count == 19, "the board goes out in 19 chunks");
static_assert(GridChunks.Count == 9, "the grid goes out in 9 chunks");

constexpr auto BoardChunkViews = ChunkViews<BoardChunks.Count>(BoardChunks);
constexpr auto GridChunkViews = ChunkViews<GridChunks.Count>(GridChunks);

}  // namespace

const StoredScreen BoardScreen{BoardChunkViews};
const StoredScreen GridScreen{GridChunkViews};

void SendScreen(StoredScreen screen) {
  for (std::string_view chunk : screen) SendText(chunk);
}

void BuildCellTable() {
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 10; ++i) {
      CellPos[static_cast<std::size_t>(10 * k + i + 1)] =
          std::to_string(5 + 2 * k) + ";" + std::to_string(5 + 4 * i);
    }
  }
}

namespace {

struct InstructionLine {
  int Row;
  std::string_view Text;
};

// The instructions screen, one line per row, bright white on black.
constexpr InstructionLine InstructionLines[] = {
    {3, "Welcome to Tolvex! It is played just like Reno Keno. The screen is split"},
    {4, "into 3 sections. To the left is the Number Grid. There are numbers from 1 to"},
    {5, "80. The middle section shows the Pay Off list. And the right section is the"},
    {6, "User information section. At the bottom of the Main Menu are 4 options. "},
    {8, "(I)nstructions - Brings up this Screen"},
    {9, "(H)igh Scores  - Displays the High Score Bulletin"},
    {10, "(S)tart Game   - Starts the game"},
    {11, "(Q)uit         - Exits the game immediately"},
    {13, "Playing the game is quite simple. When you hit \"S\" your current score and"},
    {14, "User information is displayed on the right. Now, simply type in the numbers"},
    {15, "(between 1 and 80) you think the computer will pick. You can pick up to 20"},
    {16, "numbers. When you select a number and hit Enter that number will turn yellow"},
    {17, "on the grid above. If you make a mistake you can \"U\"ndo the last selection"},
    {18, "by hitting \"U\". Once you have selected 20 numbers you will be prompted to "},
    {19, "hit Enter. Sit back and watch the computer select 20 random numbers and see"},
    {20, "how many you matched. Your payoff is determined by the table shown in the "},
    {21, "middle section of the screen. You get 10 turns to get as many points as "},
    {22, "possible. If you do not want to select 20 numbers each turn you may hit \"S\""},
    {23, "at any time to (S)tart Computer picks immediately. Good Luck! - Press Enter"},
};

}  // namespace

void ShowInstructions() {
  SendText(EscPrefix + "0m" + EscPrefix + "2J");
  SendText(EscPrefix + "1;33;40m" + EscPrefix + "1;31HTolvex Instructions");
  bool first = true;
  for (const InstructionLine& line : InstructionLines) {
    std::string text = first ? EscPrefix + "1;37;40m" : std::string();
    text += EscPrefix + std::to_string(line.Row) + ";1H";
    text += line.Text;
    SendText(text);
    first = false;
  }
}
