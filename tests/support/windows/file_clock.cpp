// The Windows files backend measures its waits on the clock of its table of waits, which the
// simulated platform sets to its virtual clock; the pauses stay real unless a test replaces them.
#include "tests/support/file_clock.h"

#include "platform/files/windows/file_handles.h"

void UseFileClock(std::int64_t (*nowMs)()) {
  FileWaits.MonotonicMs = nowMs;
}
