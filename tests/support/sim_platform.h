// The simulated platform of the tests: a virtual clock that delays and halts advance, keys
// scripted at virtual moments, a record of the console's bytes and of the speaker's tones, and
// the door's shared values reset to those of a program start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/platform.h"

struct SimTone {
  unsigned Hertz;
  std::int64_t StartMs;
  std::int64_t EndMs;
};

// Installs the simulated platform at the date and time given and resets the door's state.
void StartSimulation(int year = 1994, int month = 3, int day = 5, int hour = 14, int minute = 5,
                     int second = 0);

// The sysop's terminal keeps this many rows (25 at the start), as a resized window does.
void SetSimConsoleRows(int rows);

// Moves the clock; the next reads see the new moment.
void SetSimTime(int hour, int minute, int second = 0);
void AdvanceSimClock(std::int64_t milliseconds);
// Milliseconds since the simulation started.
std::int64_t SimElapsedMs();

// Keys that are typed now, or that arrive when the clock reaches a later moment.
void TypeKeys(std::string_view keys);
void TypeKeysAfter(std::int64_t milliseconds, std::string_view keys);
// Keys scripted but not yet read.
std::size_t PendingKeyCount();

// Standard input as a script feeds it: the keyboard is then no terminal, and these bytes are
// read, then the end of input.
void FeedStandardInput(std::string_view bytes);
// The keyboard's terminal goes away once the keys scripted so far are read.
void CloseKeyboard();
// Everything written to standard output as a plain stream.
const std::string& SimStandardOutput();

// Every byte written to the console's ANSI stream since the start.
const std::string& SimConsoleBytes();
// The console's ANSI stream since the last call of this (for asserting on one step's output).
std::string TakeNewConsoleBytes();
// The screen a caller sees who gets the console's ANSI stream (a local caller).
ScreenModel SimCallerScreen();
const std::vector<SimTone>& SimTones();
// Asserts that the speaker gave the two tones of a start-up error and nothing else: 1800 Hz
// and then 1400 Hz, 75 ms each.
void ExpectStartUpErrorTones();

// Runs a procedure of the door; the exit code when it ended the program, nothing when it
// returned. A procedure that would wait for ever (no key left to read) fails the test.
std::optional<int> RunUntilEnd(const std::function<void()>& procedure);

// Runs a procedure of the door until it waits for a key after the script has run out, and
// stops it there, so that a test can look at what the caller sees at that prompt. False (and a
// test failure) when the procedure ended or returned before.
bool RunUntilIdle(const std::function<void()>& procedure);
