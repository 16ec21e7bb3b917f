// The POSIX files backend reads its monotonic clock through its table of calls.
#include "tests/support/file_clock.h"

#include "platform/files/posix/file_calls.h"

void UseFileClock(std::int64_t (*nowMs)()) {
  FileSystem.MonotonicMs = nowMs;
}
