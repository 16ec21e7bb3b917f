// A backend with nothing behind it, for programs that run the door's procedures away from any
// terminal (the fuzz targets, the store benchmark): the console keeps its picture only, the
// first wait for a key ends the program as a hang-up would, the clock stands at noon on a day
// given, delays take no time, no serial device is ever opened, standard input is empty and
// standard output keeps nothing.
#pragma once

#include "platform/seam/platform.h"

// Installs the quiet backend.
void InstallQuietPlatform(CalendarDate date = CalendarDate{1994, 3, 5});
