// The door's options after the node number: which line the caller is on when the BBS hands it
// over itself (standard input and output, or an inherited socket), telnet and UTF-8 on that
// line, and the drop file's path as the BBS passes it. DoorOptions is in
// door/startup/comm_values.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/startup/comm_values.h"

// The exit code of a mistake on the command line: no node number, or an option that is
// unknown or malformed. It is the sysop's, in the BBS's set-up of the door, and an exit code
// that is not 0 puts it in the BBS's log.
inline constexpr int BadOptionExitCode = 2;

// Whether the command line gives a node number at all: a first argument that is not empty.
bool NodeNumberGiven(int argc, const char* const* argv);
// Whether the node number is one of the door's nodes, 1 to 9.
bool NodeNumberValid(std::string_view nodeText);
// Whether an argument after the node number is the option, wherever it stands: --stdio says
// that standard output is the caller's even when an option before it is a mistake, and --check
// is answered before anything is drawn.
bool OptionNamed(int argc, const char* const* argv, std::string_view option);

// Reads the options that follow the node number (arguments 2 on) into DoorOptions: nothing when
// they are all good, else the one-line message for the first that is unknown or malformed.
std::optional<std::string> ReadDoorOptions(int argc, const char* const* argv);
// The options of this run: read by the first call, which the program makes before the platform
// is in place (they say where the caller is), and only given again by later calls, which tell
// the mistake once the screen is there. The command line does not change in between.
const std::optional<std::string>& TakeDoorOptions(int argc, const char* const* argv);
// The options as before any were read.
void ResetDoorOptions();
