// The door's main program: start-up, the ANSI check, the main menu and the end of the visit.
#pragma once

void RunDoor(int argc, char** argv);
// The start of a game on the board: the pick panel, no picks, turn 1, the score carried over,
// and the User Info box.
void StartGame();
