// Another node's try at a lock on Windows: a handle of its own, whose lock the handles of this
// program's WithFileLock refuse as another process's.
#include "tests/support/other_node_lock.h"

#include <windows.h>

bool AnotherNodeCouldLock(const std::string& path, bool exclusive) {
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  bool locked = LockFileEx(other, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  CloseHandle(other);
  return locked;
}
