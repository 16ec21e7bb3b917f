// The player file. Until the shared standings file is kept here, every caller is admitted as
// new this month with a score of 0, and a stored score is only put into its stored form.
#include "records/player_file.h"

#include <algorithm>

#include "game/game_state.h"

void AdmitPlayer() {
  GameState.AlreadyPlayedToday = false;
  GameState.SavedScoreText = "0";
}

void StoreScore() {
  std::erase(GameState.ScoreText, ',');
}
