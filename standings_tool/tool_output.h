// Where the standings tool's words go: its answers to standard output, and its complaints and
// notes to standard error as the tool found it, since the platform without a console sends the
// descriptor itself to /dev/null (for a door whose host shows it to the caller).
#pragma once

#include <string_view>

// Keeps standard error as it is now, before the platform is installed.
void KeepToolStandardError();
// All of a text on standard output; false (errno set) when it cannot be written.
bool WriteToolAnswer(std::string_view text);
// All of a text on the standard error that was kept.
void WriteToolComplaint(std::string_view text);
