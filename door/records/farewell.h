// The farewell screen at the normal end of a visit.
#pragma once

#include "door/board/game_screens.h"

// "Thanks for Playing" with the logo and a small Keno card, rows 1 to 11.
extern const StoredScreen FarewellScreen;

// Draws the farewell, rewrites both bulletins, holds three seconds and wipes the picture from
// the bottom up.
void ShowFarewell();
