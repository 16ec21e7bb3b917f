// The door program around the visit: the options read first, the real platform installed on
// the caller's line, the visit run, and the exit code.
#pragma once

// Runs the door as the BBS started it; the exit code. prepare, when given, runs once the
// platform is in place and before the visit starts (a test program sets its seam up there).
int RunDoorProgram(int argc, char** argv, void (*prepare)() = nullptr);
