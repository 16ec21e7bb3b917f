// The pick panel's text on the right of the board and the command bar of row 22, which a game
// draws at its start, after each draw and on a redraw.
#pragma once

// The pick panel's three lines of text, the Redraw and Quit keys at row 20 and the bottom
// command bar; with blankRows, the panel's rows 17 to 21 are blanked first, as a new game does.
void DrawPickPanelText(bool blankRows);
void DrawCommandBar();
