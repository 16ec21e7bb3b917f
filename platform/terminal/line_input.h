// Line input, as the PC's console reads a line for a program: typed at the keyboard with echo
// and Backspace, ended by Enter; or, when standard input is a script, its next line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The characters a line holds; the PC's line buffer keeps one more place for the Enter.
inline constexpr std::size_t MaxLineLength = 126;

// Reads one line. At the keyboard, characters are echoed at the cursor in the console's colour,
// Backspace takes the last one back, and Enter (CR, or LF) ends the line; extended keys (a 0
// and a scan code) and other control keys are dropped, and a character beyond the line's room
// rings the bell. The echo keeps within fieldWidth cells from where the cursor stood: a longer
// line shows its end. From a script, the next line, ended by LF or CR LF, with its control
// characters dropped and only its first MaxLineLength characters kept. Nothing when the input
// ends first: the end of the script, a keyboard that is gone, or Ctrl-C or Ctrl-D typed.
std::optional<std::string> ReadConsoleLine(int fieldWidth);
// Whether the last line read from a script was longer than MaxLineLength and so was cut. (At
// the keyboard the bell says so as the key is typed.)
bool LastLineCut();

// Line input as at the start of a program: no Enter half taken. A program that reads lines
// again from the start (a second form, a test) calls it first.
void ResetLineInput();
