// Lines that a BBS hands the door itself: the caller on the door's own standard input and
// output (a pty in its cooked defaults, a socket, two pipes) or on an inherited socket. They
// stand behind the emulated UART as the tty does, with no modem lines: a carrier while the far
// side is there, CTS while the descriptor takes bytes. End of file, EIO, ECONNRESET, EPIPE and
// POLLHUP are the far side gone, and so is the host's SIGHUP, since a pty the host keeps open
// may say nothing else.
#pragma once

#include <string>

#include "platform/line/serial_line.h"

// The highest of the door's own standard descriptors (input 0, output 1, error 2): a line on
// one of them is standard input and output, never a socket handed over on its own.
inline constexpr int LastStandardDescriptor = 2;

// The caller on standard input and output. A terminal among them is put in raw 8-bit mode and
// given back as it was found when the line closes.
bool OpenStandardIoLine(Line& line);
// The caller on the socket with this descriptor; false when it is no open socket.
bool OpenSocketLine(int descriptor, Line& line);
// The caller reading from one descriptor and written to on another, as the two above do.
bool OpenDescriptorLine(int input, int output, Line& line);

// Why the last of the opens above failed on a descriptor that is open: the door's own
// description of it could not be opened (a pty of another user: EACCES), so the line is there
// but out of the door's reach. Error 0 when the descriptors were not open at all (or were no
// socket where one was asked for), which is no line.
struct HandedLineRefusal {
  int Error = 0;
  std::string Path;  // the descriptor's name that was opened anew, /proc/self/fd/N
};
HandedLineRefusal TakeHandedLineRefusal();

// Whether the descriptor is an open socket, or an open terminal.
bool DescriptorIsSocket(int descriptor);
bool DescriptorIsTerminal(int descriptor);

// Whether a handed-over line is open.
bool HandedLineOpen();
// The command line names a handed-over line, which opens later in the start-up: a SIGHUP that
// comes before it is the caller's hang-up all the same.
void ExpectHandedLine();
// The host sent SIGHUP: every handed-over line, open now or opened later, has lost its caller
// and shows no carrier. Whether such a line is open or expected, so that the signal was the
// caller's hang-up.
bool HangUpHandedLines();
// As at the start of a program: no hang-up from the host and no handed-over line expected.
// Lines still open stay open and counted.
void ResetHandedLines();
