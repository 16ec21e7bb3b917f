// The door's main program: start-up, the ANSI check, the main menu and the end of the visit.
#pragma once

void RunDoor(int argc, char** argv);
void ShowUserInfo();
