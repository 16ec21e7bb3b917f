// What a crash gives back of the devices behind the serial lines. A crash leaves no exit chain
// to close the lines, so each backend notes here, as it takes a device over, the settings it
// found; the crash handler puts them back with plain system calls.
#pragma once

#include <termios.h>

// Notes a device as found: its terminal settings and its modem lines (nullptr: it has none),
// whether the door made it exclusive, and the lock file it holds for it (nullptr: none). The
// slot it takes, or -1 when every slot is taken.
int KeepForRescue(int descriptor, const termios* settings, const int* modemLines,
                  bool madeExclusive = false, const char* lockPath = nullptr);
// The device was given back the orderly way.
void ForgetRescue(int slot);
// Gives every noted device back. Async-signal-safe: a crash handler calls it.
void RescueDevices();
