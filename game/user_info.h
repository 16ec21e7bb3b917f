// The User Info box of the board: the caller's name, the time left, the turns and the score.
// Both the start of a game and a redraw fill it whole; the draw updates its score and turns.
#pragma once

// Fills the whole box from CallerInfo, MinutesLeftText and GameState.
void ShowUserInfo();

// When the score and turn fields are written: a filled box writes the turns and then the
// blanked score field, the score after a draw goes first and leaves no stray digit behind.
enum class ScoreAndTurnsMoment { FillingTheBox, AfterADraw };

// The Turns Used, Turns Left and Your Score fields from GameState.
void ShowScoreAndTurns(ScoreAndTurnsMoment moment);
