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

testing::AssertionResult LeaveAfterTheGame(const SendKeys& send, const WaitForScreen& waitUntil) {
  auto shows = [&](const char* text) {
    return waitUntil([text](const ScreenModel& screen) { return ScreenShows(screen, text); });
  };
  if (!shows("Day or Quit? [M/Q]:")) return testing::AssertionFailure() << "no store";
  send("q");
  if (!shows("Would you like to see the High Scores? [Y/N]"))
    return testing::AssertionFailure() << "no question";
  send("n");
  if (!shows("Thanks for Playing")) return testing::AssertionFailure() << "no farewell";
  return testing::AssertionSuccess();
}

testing::AssertionResult PlayAndLeave(const SendKeys& send, const WaitForScreen& waitUntil) {
  testing::AssertionResult played = PlayWholeGame(send, waitUntil);
  if (!played) return played;
  return LeaveAfterTheGame(send, waitUntil);
}
