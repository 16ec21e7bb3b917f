// The game's stored screens: the board and its number grid, drawn once below as box art with a
// colour layer and cut into chunks for SendText at compile time; the cell table of the 80
// numbers; and the instructions screen.
#include "door/board/game_screens.h"

#include <array>
#include <cstddef>
#include <string>

#include "door/board/game_state.h"
#include "door/board/stored_screen.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "platform/text/cp437.h"
#include "platform/text/screen_model.h"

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

// The board's colours, in the order of the letters above.
constexpr std::uint8_t BoardAttributes[] = {MakeAttribute(0, 7), MakeAttribute(15, 7),
                                            MakeAttribute(14, 7), MakeAttribute(8, 7)};

constexpr ScreenArt BoardPicture = {BoardArt, BoardColours, "kWYD", BoardAttributes};

// The whole board, from a screen cleared to black.
constexpr auto BoardChunks =
    CutIntoChunks(BoardPicture, "\x1b[40m\x1b[2J", {1, BoardRows, 1, BoardColumns, BoardRows});
// The inside of the number grid: the numbers and the shared edges of the small boxes, without
// their outer edges (columns 4 and 43, rows 4 and 20).
constexpr auto GridChunks = CutIntoChunks(BoardPicture, "", {5, 19, 5, 42, BoardRows});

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
    {19, "hit \"S\". Sit back and watch the computer select 20 random numbers and see"},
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
  // The clear took the sysop's status bar with it.
  ShowStatusBar();
}
