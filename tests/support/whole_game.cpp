// The whole game of the far-end tests.
#include "tests/support/whole_game.h"

#include <string>

#include "tests/support/line_pty.h"

testing::AssertionResult PlayWholeGame(const SendKeys& send, const WaitForScreen& waitUntil) {
  send("s");
  if (!waitUntil(
          [](const ScreenModel& screen) { return ScreenShows(screen, "Choose 20 numbers"); }))
    return testing::AssertionFailure() << "no pick panel";
  for (int turn = 1; turn <= 10; ++turn) {
    send(std::to_string(turn) + "\r" + std::to_string(turn + 40) + "\r");
    if (!waitUntil([](const ScreenModel& screen) { return ScreenShows(screen, "Count [2 ]"); }))
      return testing::AssertionFailure() << "turn " << turn << ": the picks do not show";
    send("s");
    const char* prompt = turn < 10 ? "ready for Next turn." : "Press Enter to Continue...";
    const std::string used = std::to_string(turn) + " ";
    if (!waitUntil([&](const ScreenModel& screen) {
          return ScreenShows(screen, prompt) &&
                 screen.RowText(7, 73, 72 + static_cast<int>(used.size())) == used;
        }))
      return testing::AssertionFailure() << "turn " << turn << ": no draw";
    send("\r");
    if (turn < 10 && !waitUntil([](const ScreenModel& screen) {
          return !ScreenShows(screen, "ready for Next turn.");
        }))
      return testing::AssertionFailure() << "turn " << turn << ": Enter was not taken";
  }
  return testing::AssertionSuccess();
}
