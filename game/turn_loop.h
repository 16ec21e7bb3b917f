// Number picking and the turn loop of one game, with the pick panel and the pick keys.
#pragma once

enum class GameEnd { Completed, Quit };

GameEnd PlayGame();
void DrawPickPanel();
void MarkPick(int number);
void UndoPick();
void RedrawGame();
void Beep();
