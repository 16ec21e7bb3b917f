// The Linux tty as a serial line: COM1 to COM4 are the files COM1 to COM4 in the working
// directory when they exist (a sysop links them to a device), and otherwise /dev/ttyS0 to
// /dev/ttyS3. A port the door opens is its own while it is open: the tty is made exclusive
// (TIOCEXCL), and the usual lock file LCK..name in /run/lock or /var/lock names the door's
// process, since a program running as root is not held back by TIOCEXCL. A lock file whose
// process is gone is taken over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/line/serial_line.h"

// How a tty is taken: as the door's alone, or as the BBS handed it over (the BBS opened it and
// holds its lock file itself).
enum class TtyClaim { Exclusive, Handed };

// A process as the system numbers it.
using ProcessId = std::int64_t;

// The device behind COM port 1..4: the file COM1 to COM4 in the working directory when there is
// one (a link, usually), else /dev/ttyS0 to /dev/ttyS3.
std::string TtyDeviceOf(int port);
// Opens the tty behind COM port 1..4 in raw mode; false when it cannot be opened or is no tty,
// and when another program holds it, which TakeHeldTtyPort then tells.
bool OpenTtyLine(int port, Line& line);

// A COM port that OpenTtyLine found held by another program: the port's name (COM1), the
// device behind it, and the holder's process id (0: a program that holds the tty exclusively
// without a lock file).
struct HeldTtyPort {
  std::string Port;
  std::string Device;
  ProcessId Holder = 0;
};
// The port that OpenTtyLine last found held, once; nothing when none was since the last call.
// Whoever installs the opener reports it.
std::optional<HeldTtyPort> TakeHeldTtyPort();
// Opens the tty at a path (as OpenTtyLine does for a port's file). When another program holds
// it, heldBy (if given) gets the process id its lock file names, or 0 when it holds the tty
// exclusively without a lock file.
bool OpenTtyLineAt(const std::string& path, Line& line, TtyClaim claim = TtyClaim::Exclusive,
                   std::optional<ProcessId>* heldBy = nullptr);
