// A whole game as a caller plays it from the far end of the line, whatever the line: the ten
// turns typed after "S" at the menu, each waited for on the screen the caller sees, and the
// visit left the designed way after it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/text/screen_model.h"

using SendKeys = std::function<void(std::string_view)>;
using WaitForScreen = std::function<bool(const std::function<bool(const ScreenModel&)>&)>;

// From the menu: "S", then two picks a turn (different each turn), the draw, Enter. Ends with
// the game over and the turns all used; the first thing that does not show fails it.
testing::AssertionResult PlayWholeGame(const SendKeys& send, const WaitForScreen& waitUntil);

// After a whole game: its score stored ("Day or Quit?" follows the store), the make-up day
// declined, no high scores, and the farewell; the first thing that does not show fails it.
testing::AssertionResult LeaveAfterTheGame(const SendKeys& send, const WaitForScreen& waitUntil);
// PlayWholeGame, then LeaveAfterTheGame.
testing::AssertionResult PlayAndLeave(const SendKeys& send, const WaitForScreen& waitUntil);
