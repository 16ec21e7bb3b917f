// The User Info box: the centred name, the time left, and the one writer of its score and turn
// fields, which the draw uses as well.
#include "door/board/user_info.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "door/board/game_state.h"
#include "door/caller/caller_name.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "platform/text/screen_model.h"

namespace {

// The score, right-aligned so that it ends in column 75; the two blanks before it erase what is
// left of a longer score.
void ShowScore() {
  int column = 74 - static_cast<int>(GameState.ScoreText.size());
  SendText(EscPrefix + "11;" + std::to_string(column) + "H" + EscPrefix + "1;33;44m  " +
           GameState.ScoreText);
}

}  // namespace

void ShowUserInfo() {
  std::string name = ShownCallerName();
  // A name too long to centre starts at the left edge, and what does not fit on the row is
  // cut: wrapped, it would run over the board below.
  int column = std::max(1, 68 - static_cast<int>(name.size() / 2));
  name.resize(
      std::min<std::size_t>(name.size(), static_cast<std::size_t>(ScreenColumns - column + 1)));
  SendText(EscPrefix + "1;33;47m" + EscPrefix + "5;" + std::to_string(column) + "H" + name);
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "6;73H" + TimeLeftField());
  ShowScoreAndTurns(ScoreAndTurnsMoment::FillingTheBox);
}

void ShowScoreAndTurns(ScoreAndTurnsMoment moment) {
  bool afterDraw = moment == ScoreAndTurnsMoment::AfterADraw;
  if (afterDraw) ShowScore();
  // After a draw a count may have lost a digit (10 to 9 Turns Left): the blank erases it.
  std::string trail = afterDraw ? " " : "";
  SendText(EscPrefix + "1;37;47m" + EscPrefix + "8;73H" +
           std::to_string(LastTurn + 1 - GameState.TurnNumber) + trail);
  SendText(EscPrefix + "7;73H" + std::to_string(GameState.TurnNumber - 1) + trail);
  if (afterDraw) return;
  SendText(EscPrefix + "11;60H" + EscPrefix + "1;33;44m" + std::string(17, ' '));
  ShowScore();
}
