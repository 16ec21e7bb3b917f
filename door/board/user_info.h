// The User Info box of the board: the caller's name, the time left, the turns and the score.
// Both the start of a game and a redraw fill it whole; the draw updates its score and turns.
#pragma once

// Fills the whole box from CallerInfo, MinutesLeftText and GameState.
void ShowUserInfo();

// Which update of the score and turn fields: filling the box writes the turns, then blanks the
// score field and writes the score; after a draw the score comes first, and each turn count
// carries a blank that erases a digit the count has lost.
enum class ScoreAndTurnsMoment { FillingTheBox, AfterADraw };

// The Turns Used, Turns Left and Your Score fields from GameState.
void ShowScoreAndTurns(ScoreAndTurnsMoment moment);
