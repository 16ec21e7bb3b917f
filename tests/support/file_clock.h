// The clock on which the files backend measures its waits for a lock, set by the simulated
// platform to its virtual clock.
#pragma once

#include <cstdint>

void UseFileClock(std::int64_t (*nowMs)());
