// The high-score screen and the bulletins. Until the standings are kept, the screen has
// nothing to show; it still takes the board down, as the time display must know.
#include "records/high_scores.h"

#include "game/game_state.h"

void ShowHighScores() {
  BoardShown = false;
}
void WriteBulletins() {}
