// Make-up days: a day of the month that the caller missed, chosen so that the next game counts
// for it as well as for today.
#pragma once

#include "door/board/game_screens.h"

// The box drawn over the number grid, rows 6 to 18, columns 8 to 39.
extern const StoredScreen MakeUpScreen;

// Leaves LastKey "Q" when the caller declines or has no day to make up, Enter when a day was
// chosen; repaints the grid on every way out.
void MakeUpDays();
