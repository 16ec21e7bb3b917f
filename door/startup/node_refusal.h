// A node that cannot start, told to everyone who waits for it: the sysop has seen the report on
// the local screen; a caller on a line that the BBS handed over is told in one sentence; the log
// tolvex.log gets the node and the cause; and the BBS gets an exit code of its own, so that it
// logs a failure rather than a visit. Nothing of the visit is written.
#pragma once

#include <string>

// The exit code of a node that cannot start (the README names it).
inline constexpr int NodeCannotStartCode = 3;

// What the caller on a handed-over line is told.
inline constexpr const char* NodeCannotStartSentence =
    "Sorry, the game cannot start on this node; please tell the sysop.";
// How long the sentence stays before the door ends: a host draws its own screen the moment the
// door is gone, which would leave the caller no time to read it.
inline constexpr unsigned NodeCannotStartShownMs = 3000;

// Ends the start-up, once the local report is on the screen: the caller told, the cause logged.
[[noreturn]] void RefuseNode(const std::string& cause);
// Ends the start-up on a file that is there but cannot be opened: the caller told and the cause
// logged as above, then the file error with its number (ReportFileError), which is the exit code.
[[noreturn]] void RefuseNodeForFileError(int errorNumber, const std::string& path);
