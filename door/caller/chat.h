// The sysop's chat window: Alt-C at the local keyboard opens it over the right-hand side of the
// board, both sides type into it (the caller in black, the sysop in yellow, on both screens;
// characters, Enter and Backspace from either side, nothing else), and Alt-X closes it, giving
// back what the window covered.
#pragma once

// Returns when the sysop presses Alt-X, with ScanCode AltXSentinel (platform/pc/key_codes.h), and
// the screen, cursor and colour as they were when it was opened. ChatOpen
// (door/caller/door_values.h) is true meanwhile.
void ChatWithSysop();
// No chat open, and no character typed in one.
void ResetChat();
