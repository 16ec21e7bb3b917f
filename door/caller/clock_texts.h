// The clock and date texts: the system clock as the time limit, the player file, the make-up
// days and the carrier-loss log show it. ClockText, DateText and MonthName are in
// door/caller/door_values.h.
#pragma once

#include <string>

#include "door/caller/door_values.h"

// Sets hhmm to the time as four digits and ClockText to hh:mm.
void GetClockTexts(std::string& hhmm);
void GetDateTexts();
// The texts as before the clock was first read.
void ResetClockTexts();
