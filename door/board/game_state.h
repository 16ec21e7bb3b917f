// The caller's current game and score, and the cell table of the board's numbers. A data header:
// values and types only, readable from any folder. The caller's time and whether the board is up
// are the time limit's (door/caller/door_values.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The numbers of the board run from 1 to this; arrays over them are indexed 1 to 80.
inline constexpr int HighestNumber = 80;
inline constexpr int LastTurn = 10;

struct GameStateFields {
  std::int16_t TurnNumber = 0;                   // 1 at game start; 11 when the ten turns are over
  std::int16_t PickCount = 0;                    // numbers picked in this turn, 0..20
  std::int16_t LastPick = 0;                     // the pick that Undo takes back
  bool UndoUsed = false;                         // Undo used since the last accepted pick
  std::array<bool, HighestNumber + 1> Picked{};  // 1..80: the caller's picks of this turn
  std::array<bool, HighestNumber + 1> Drawn{};   // 1..80: the computer's draw of this turn
  std::int16_t Hits = 0;
  std::int32_t Score = 0;      // working value while a turn is scored
  std::string ScoreText;       // the monthly score; with separators during a game
  std::string SavedScoreText;  // carried from one game to the next within the visit
  std::string EntryText;       // characters typed for the number being picked
  bool AlreadyPlayedToday = false;
};

extern GameStateFields GameState;
// "row;column" of the first digit of each number's cell, 1..80.
extern std::array<std::string, HighestNumber + 1> CellPos;
