// The Windows files' handles: the C library's error numbers for the system's errors, whole
// writes, and the real clock and pause of the backend's waits.
#include "platform/files/windows/file_handles.h"

#include <algorithm>
#include <cerrno>

// Turns failed Win32 calls into errno values: LastError passes the thread's error code through the
// switch, and WriteAll relies on it when a write fails. The wait table at the end is separate from
// both.
int ErrorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_LOCK_VIOLATION:
      return EAGAIN;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Call it straight after the failing call, since a later API call may overwrite the thread's code.
int LastError() {
  errno = ErrorNumberOf(GetLastError());
  return errno;
}

bool WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    // WriteFile takes a 32-bit length, so larger content goes in pieces: 2.5 MiB as 1, 1 and 0.5
    // MiB.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) {
      LastError();
      return false;
    }
    // A success that took no bytes would otherwise repeat this loop forever.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    content.remove_prefix(written);
  }
  return true;
}

// The 64-bit tick count doesn't wrap after 49.7 days as the 32-bit one does.
FileWaitCalls FileWaits = {[] { return static_cast<std::int64_t>(GetTickCount64()); },
                           [](unsigned milliseconds) { Sleep(milliseconds); }};
