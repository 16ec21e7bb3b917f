// Number picking and the turn loop of one game, with the pick panel and the pick keys.
#pragma once

enum class GameEnd { Completed, Quit };

// Plays the turns of one game, from turn 1 with no picks, until ten draws are done or the
// caller confirms quitting (the score is then already stored).
GameEnd PlayGame();
// The pick panel on the right of the board and the command bar of row 22.
void DrawPickPanel();
void MarkPick(int number);
void UndoPick();
void RedrawGame();
// The bell at the caller's end only.
void Beep();
