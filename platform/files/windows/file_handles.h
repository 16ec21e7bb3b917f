// The Windows files' handles: the system's errors as the C library's error numbers, so that
// every report and exit code is the Linux door's, writes that go on until all is written, and
// the clock and pause of the backend's waits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

// The error number for one of the system's errors (EIO for one without a match).
int ErrorNumberOf(DWORD error);
// The system's last error as an error number, also left in errno.
int LastError();
// Writes all of content to a file or a pipe; false (errno set) on a failure.
bool WriteAll(HANDLE file, std::string_view content);

// What the waits of the files backend (for a lock, for a replacement's move) stand on, in a
// table that a test replaces to run them on a virtual clock. A wait is bounded by the time
// that has passed on MonotonicMs, not by how often it paused.
struct FileWaitCalls {
  std::int64_t (*MonotonicMs)();
  void (*Pause)(unsigned milliseconds);
};
extern FileWaitCalls FileWaits;
