// A game on the simulated platform, set up as the main menu starts one, played by scripted keys,
// and the draw the clock would give at a moment, so that a test can pick the numbers to come.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/game/turn_loop.h"
#include "platform/text/screen_model.h"

// The colours of the board as the game's tests name them.
inline constexpr std::uint8_t WhiteOnGrey = MakeAttribute(15, 7);
inline constexpr std::uint8_t YellowOnGrey = MakeAttribute(14, 7);
inline constexpr std::uint8_t BlackOnGrey = MakeAttribute(0, 7);
inline constexpr std::uint8_t RedOnGrey = MakeAttribute(4, 7);
inline constexpr std::uint8_t BrightRedOnGrey = MakeAttribute(12, 7);
inline constexpr std::uint8_t WhiteOnBlue = MakeAttribute(15, 1);
inline constexpr std::uint8_t YellowOnBlue = MakeAttribute(14, 1);
// A hit: yellow on blue, blinking.
inline constexpr std::uint8_t HitColour = MakeAttribute(14, 1, true);

// Starts the simulation on 5 March 1994 at a time of day and sets up a game as the main menu
// does for JOHN SMITH at the local console with an hour to go, admitted into a fresh player
// file of a directory of its own: the board, the pick panel, turn 1 with no picks, the saved
// score with its separators, and the User Info box.
void StartGameAt(int hour, int minute, int second, int hundredths = 0,
                 const std::string& savedScore = "0");

// Makes the game's caller a remote one on COM1 of the scripted line, whose keys then come with
// SimLineSend (tests/support/sim_line.h), as a caller's terminal sends them.
void CallOverTheLine();

// Runs PlayGame, once per StartGameAt, until it waits for a key after the scripted keys have
// run out: what the caller sees at that prompt.
ScreenModel PlayUntilPrompt();

// Runs PlayGame to its end: how it ended, or nothing (and a failure) when it did not.
std::optional<GameEnd> PlayToTheEnd();

// The numbers, in ascending order, that DrawNumbers draws at this time of day. It starts a
// simulation of its own, so call it before StartGameAt.
std::vector<int> ObserveDraw(int hour, int minute, int second, int hundredths = 0);

// The keys that pick these numbers, each followed by Enter.
std::string PickKeys(const std::vector<int>& numbers);

// What the caller saw at the moment the nth bell (1-based) of the simulation rang.
ScreenModel ScreenAtBell(int n);
