// The standings tool: one action on the month's standings (list, remove, rename, new-month,
// bulletins), done under the shared files' lock with the door's crash-safe rewrites, and the
// bulletins of every node written after a change.
#pragma once

// Runs the action that the command line names, in the current directory; the exit code.
int RunStandingsTool(int argc, const char* const* argv);
// The same once the platform is in place (the tests' simulated one); ends the program with its
// exit code through EndProgram when it is not 0.
void RunStandingsAction(int argc, const char* const* argv);
