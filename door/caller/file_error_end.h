// The end of a visit by a file error that the door cannot handle, as the caller meets it: told
// in a sentence while the line can still take one, rather than left with a silent line.
#pragma once

#include <string_view>

// What a caller on the line reads before a file error ends the door.
inline constexpr const char* FileErrorSentence =
    "Sorry, the game met a file error and must end; please tell the sysop.";
// How long the sentence stays before the door ends, so that a host's screen after the door
// does not draw over it at once.
inline constexpr unsigned FileErrorShownMs = 3000;

// Tells a caller on a line that still has its carrier the sentence above, on the message row,
// and waits FileErrorShownMs; then the file error (ReportFileError): the report on the sysop's
// console and the error number as the exit code. A caller at the local console, or one whose
// line is gone, is not waited for.
[[noreturn]] void EndForFileError(int errorNumber, std::string_view path);
