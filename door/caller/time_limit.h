// The caller's time limit and the sysop's status bar on rows 24 and 25 of the local screen, or
// in one row, 24, while the sysop's terminal keeps 24 rows.
// The limit counts the minute changes on which the inactivity limit rests (InactivityCount);
// its values are in door/caller/door_values.h. The clock and date texts it reads come with it, from
// their own unit below it.
#pragma once

#include <string>

#include "door/caller/clock_texts.h"
#include "door/caller/door_values.h"

// The caller's time from now: TimeAllowed from the drop file's minutes, EndMinute and
// StartMinute from the clock.
void ComputeEndMinute();
void CheckTimeLeft();
// MinutesLeftText as the User Info box shows it: blank-padded to the field's four columns, and
// 9999 (-999 below zero) when it does not fit.
std::string TimeLeftField();
void ShowStatusBar();
// Draws the bar again when it no longer fits the rows that the sysop's terminal shows (it was
// resized) or no longer shows the chat's state; nothing before the first bar is drawn.
void FitStatusBar();
// The minutes left, the warnings given, the inactivity count, the caller's time and the board's
// presence as before the visit.
void ResetTimeLimit();
