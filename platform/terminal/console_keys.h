// The keys of a console that reports key presses (the Win32 console's input records) as the
// PC's keyboard gives them: characters in code page 437, extended keys as a 0 and then their
// scan code, the same keys the terminal's key decoder gives for the same presses.
#pragma once

#include <cstdint>
#include <deque>

// One key press as the console reports it: the key's PC scan code (its make code), the
// character it typed (0 for none) and the modifiers held.
struct ConsoleKeyPress {
  bool Down = true;
  std::uint8_t ScanCode = 0;
  char32_t Character = 0;
  bool Alt = false;
  bool Control = false;
  bool Shift = false;
  int Repeat = 1;
};

// Appends the PC keys of a press to keys; a release, a modifier alone and a character that
// code page 437 lacks add nothing.
void AppendConsoleKeys(const ConsoleKeyPress& press, std::deque<std::uint8_t>& keys);
