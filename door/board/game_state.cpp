// The shared game values, zero at program start, and their reset to it.
#include "door/board/game_state.h"

#include "door/board/game_state_reset.h"

GameStateFields GameState;
std::array<std::string, HighestNumber + 1> CellPos;

void ResetGameState() {
  GameState = GameStateFields();
  CellPos = {};
}
