// The bus state that the quick port accesses of platform/machine/pc_bus.h read, and that the
// machine and its UARTs keep up to date: defined here, apart from both.
#include "platform/machine/pc_bus.h"

BusState Bus;
