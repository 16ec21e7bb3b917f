// The Linux tty as a serial line: COM1 to COM4 are the files COM1 to COM4 in the working
// directory when they exist (a sysop links them to a device), and otherwise /dev/ttyS0 to
// /dev/ttyS3.
#pragma once

#include <string>

#include "platform/serial_line.h"

// Opens the tty behind COM port 1..4 in raw mode; false when it cannot be opened or is no tty.
bool OpenTtyLine(int port, Line& line);
// Opens the tty at a path (as OpenTtyLine does for a port's file).
bool OpenTtyLineAt(const std::string& path, Line& line);
