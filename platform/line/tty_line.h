// The Linux tty as a serial line: COM1 to COM4 are the files COM1 to COM4 in the working
// directory when they exist (a sysop links them to a device), and otherwise /dev/ttyS0 to
// /dev/ttyS3. A port the door opens is its own while it is open: the tty is made exclusive
// (TIOCEXCL), and the usual lock file LCK..name in /run/lock or /var/lock names the door's
// process, since a program running as root is not held back by TIOCEXCL. A lock file whose
// process is gone is taken over.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/line/serial_line.h"

// How a tty is taken: as the door's alone, or as the BBS handed it over (the BBS opened it and
// holds its lock file itself).
enum class TtyClaim { Exclusive, Handed };

// The device behind COM port 1..4: the file COM1 to COM4 in the working directory when there is
// one (a link, usually), else /dev/ttyS0 to /dev/ttyS3.
std::string TtyDeviceOf(int port);
// Opens the tty behind COM port 1..4 in raw mode; false when it cannot be opened or is no tty,
// and when another program holds it, which the local console then reports.
bool OpenTtyLine(int port, Line& line);
// Opens the tty at a path (as OpenTtyLine does for a port's file). When another program holds
// it, heldBy (if given) gets the process id its lock file names, or 0 when it holds the tty
// exclusively without a lock file.
bool OpenTtyLineAt(const std::string& path, Line& line, TtyClaim claim = TtyClaim::Exclusive,
                   std::optional<pid_t>* heldBy = nullptr);
