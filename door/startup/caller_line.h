// The device behind the caller's COM port: the node's tty, or the line that the BBS handed
// over, named by an option or by DOOR32.SYS (whose handle is checked before it is trusted),
// with the telnet and UTF-8 layers that the options ask for.
#pragma once

#include "platform/line/serial_line.h"

// Whether the caller is on a line the BBS handed over rather than on the node's COM port.
bool CallerLineHandedOver();
// The socket or tty that DOOR32.SYS names for the caller when it can be trusted (an open socket
// for comm type 2, a terminal for comm type 1, none of the door's standard descriptors), or -1.
int TrustedDoor32Handle();
// Opens the device behind COM port 1..4: what the platform's UARTs are wired to.
bool OpenCallerLine(int port, Line& line);
