// The check's questions to Windows: leave to write asked by opening with the right wanted (the
// folder's to add files, the file's to write), which changes nothing, and one try of the lock
// that the nodes take, on a lock file that is never created here.
#include "door/game/check_probes.h"

#include <windows.h>

#include <cerrno>

#include "platform/files/files.h"
#include "platform/files/windows/file_handles.h"
#include "platform/text/windows/wide_text.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An existing file or folder opened with the access asked; 0, or the error number.
int OpenError(const std::string& path, DWORD access, DWORD flags) {
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                              flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(handle);
  return 0;
}

}  // namespace

int FileOpenError(const std::string& path) {
  return ReadFileStart(path, 0) ? 0 : errno;
}

int FolderWritable(const std::string& folder) {
  DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  // A new file is added and renamed over an old one, which is deleted by the move.
  return OpenError(folder, FILE_ADD_FILE | FILE_DELETE_CHILD, FILE_FLAG_BACKUP_SEMANTICS);
}

int FileWritableInPlace(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  return OpenError(path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
}

int LockFree(const std::string& path) {
  if (!ReadFileStart(path, 0)) return errno;
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  OVERLAPPED whole{};
  int error = 0;
  if (LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                 &whole)) {
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  } else {
    error = GetLastError() == ERROR_LOCK_VIOLATION ? EAGAIN : LastError();
  }
  CloseHandle(file);
  return error;
}
