// The Windows files' handles: the system's errors as the C library's error numbers, so that
// every report and exit code is the Linux door's, and writes that go on until all is written.
#pragma once

#include <windows.h>

#include <string_view>

// The error number for one of the system's errors (EIO for one without a match).
int ErrorNumberOf(DWORD error);
// The system's last error as an error number, also left in errno.
int LastError();
// Writes all of content to a file or a pipe; false (errno set) on a failure.
bool WriteAll(HANDLE file, std::string_view content);
