// The computer's draw, the matching of picks and the pay-off of a turn.
#pragma once

#include <string>

// Draws 20 different numbers, shows each on the grid and counts the hits among the picks.
void DrawNumbers();
// Adds the turn's points to the score and shows the score and the turns in the User Info box.
void ScoreTurn();
void AnnounceBonus();
// Repaints the 80 cells plain, clears the Hits field and redraws the command bar.
void ResetGrid();

// The two-digit form in which a number is written into its cell: "05", "12", "80".
std::string TwoDigitForm(int number);
