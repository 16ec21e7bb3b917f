// The real platform: the sysop's Linux terminal as console and keyboard, the system clock, the
// speaker, and signals that end the program the orderly way.
#pragma once

#include "platform/line/serial_line.h"
#include "platform/line/tty_line.h"

// Where the sysop's console is: on the terminal of standard input and output, or nowhere, when
// they are the caller's line. Without a console there is no keyboard and no bell, and nothing
// is ever written to standard output or standard error.
enum class ConsolePlace { Terminal, Nowhere };

// Installs the terminal backend: raw keyboard, the console drawn on the terminal, the COM
// ports' devices opened by openLine (the ttys unless said otherwise), and an exit handler at
// the bottom of the chain that puts the terminal back as it was found.
void InstallTerminalPlatform(LineOpener openLine = OpenTtyLine,
                             ConsolePlace console = ConsolePlace::Terminal);

// Whether standard output is a terminal: the sysop's console, when the caller is not on it.
// Where it is a file or a pipe (a host's log), a message belongs there as a plain line.
bool StandardOutputIsTerminal();
