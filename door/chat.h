// The sysop's chat window: Alt-C at the local keyboard opens it over the right-hand side of the
// board, both sides type into it (the caller in black, the sysop in yellow, on both screens),
// and Alt-X closes it. Also the pick panel's text and the bottom command bar, which a game draws
// and the chat's end draws again.
#pragma once

// Returns when the sysop presses Alt-X, with ScanCode AltXSentinel (platform/key_codes.h).
void ChatWithSysop();

// The pick panel's three lines of text, the Redraw and Quit keys at row 20 and the bottom
// command bar; with blankRows, the panel's rows 17 to 21 are blanked first, as a new game does.
void DrawPickPanelText(bool blankRows);
void DrawCommandBar();
