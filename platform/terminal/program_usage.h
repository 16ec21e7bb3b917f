// The two requests that both programs answer before anything else: --help prints the program's
// usage and --version its version on standard output, and the program ends. Neither touches the
// terminal's modes, the console or a serial port, so a sysop can ask on any terminal and a BBS's
// set-up screen can run them.
#pragma once

#include <optional>
#include <string_view>

// When an argument is --help or --version: prints the usage, or the program's name and version
// with the copyright and licence, and gives the exit code (0, or 1 when standard output cannot be
// written). Nothing otherwise.
std::optional<int> AnswerUsageRequest(int argc, const char* const* argv, std::string_view program,
                                      std::string_view usage);

// The system's part (platform/terminal/posix/program_usage.cpp): all of an answer written to
// standard output, going on after short writes and interruptions; false when it cannot be.
bool WriteAnswer(std::string_view text);
// The same on standard error, for a mistake told before the platform is there.
bool WriteComplaint(std::string_view text);
