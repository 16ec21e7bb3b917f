// The shared game values, zero at program start.
#include "game/game_state.h"

GameStateFields GameState;
bool BoardShown = false;
std::int16_t EndMinute = 0;
std::int16_t StartMinute = 0;
std::int16_t TimeAllowed = 0;
std::array<std::string, 81> CellPos;
