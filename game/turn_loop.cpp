// PLACEHOLDER
#include "game/turn_loop.h"
GameEnd PlayGame() {
  return GameEnd::Completed;
}
void DrawPickPanel() {}
void MarkPick(int) {}
void UndoPick() {}
void RedrawGame() {}
void Beep() {}
