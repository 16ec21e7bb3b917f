// The reset of the game's shared values (door/board/game_state.h), which that data header cannot
// declare itself.
#pragma once

// Puts every value of door/board/game_state.h back to its program-start value, so that a second
// visit in the same process starts from nothing the first one left.
void ResetGameState();
