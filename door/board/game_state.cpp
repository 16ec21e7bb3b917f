// The shared game values, zero at program start, and their reset to it.
#include "door/board/game_state.h"

#include "door/board/game_state_reset.h"

GameStateFields GameState;
bool BoardShown = false;
std::int16_t EndMinute = 0;
std::int16_t StartMinute = 0;
std::int16_t TimeAllowed = 0;
std::array<std::string, HighestNumber + 1> CellPos;

void ResetGameState() {
  GameState = GameStateFields();
  BoardShown = false;
  EndMinute = 0;
  StartMinute = 0;
  TimeAllowed = 0;
  CellPos = {};
}
