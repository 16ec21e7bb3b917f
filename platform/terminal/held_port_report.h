// The report of a COM port that another program holds, which every terminal backend gives: the
// door goes on as with a port that cannot be opened, and the report is written at the end, below
// what the console then shows.
#pragma once

#include "platform/line/serial_line.h"

// The opener to install in the backend's table: opener itself, with the report of a port it
// finds held (TakeHeldTtyPort) put on the exit chain at once, as the port fails to open;
// nullptr for none.
LineOpener OpenerReportingHeldPort(LineOpener opener);
