// The game's stored screens: the board and its number grid as chunks ready for SendText, the
// cell table of the 80 numbers, and the instructions screen.
#include "game/game_screens.h"

#include <string>

#include "door/terminal_output.h"
#include "game/game_state.h"

namespace {
constexpr std::string_view NoChunks[1] = {""};
}  // namespace

const StoredScreen BoardScreen{NoChunks};
const StoredScreen GridScreen{NoChunks};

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
