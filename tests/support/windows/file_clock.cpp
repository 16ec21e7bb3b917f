// The Windows files backend has no table of calls: it bounds a wait for a lock by counting the
// slices it has slept, and reads no clock that the simulation could set.
#include "tests/support/file_clock.h"

void UseFileClock(std::int64_t (*)()) {}
