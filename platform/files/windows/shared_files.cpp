// Files as the door meets them on Windows: whole-file reads of regular files, whole-file
// replacement (the stray new files of interrupted ones removed), appends to the shared files and
// their lock, through the wide-string file API. Every file is opened sharing reading, writing and
// deletion with the other nodes, so that a replacement by one node never fails for a reader on
// another; the bytes written are the same as on Linux.
#include <windows.h>
// windows.h names the system's own ReplaceFile after the character set; this file defines the
// door's.
#undef ReplaceFile

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/windows/file_handles.h"
#include "platform/text/windows/wide_text.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// No drop file or configuration file comes near this; the cap keeps a huge file from taking
// the memory of the door.
constexpr std::size_t MaxFileBytes = 1024 * 1024;

// How often a slice of a wait for a lock tries again: LockFileEx either waits for good or not
// at all, so a wait that must end is a series of tries.
constexpr unsigned LockRetryMs = 10;
// How long a replacement waits for another program to close the file it replaces.
constexpr unsigned MoveRetryMs = 10;
constexpr unsigned MoveRetryLimitMs = 2000;

// Something other than a regular file stands at path: EISDIR for a folder, EINVAL for a device
// or a pipe; 0 when it is a regular file or nothing is there.
int NotRegularAt(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : 0;
}

// Opens a regular file: a folder is refused with EISDIR, a device (CON, NUL, COM1) with EINVAL,
// and opening one never waits. INVALID_HANDLE_VALUE with errno set otherwise.
HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD disposition) {
  std::wstring wide = WideFromUtf8(path);
  if (int refusal = NotRegularAt(wide)) {
    errno = refusal;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = CreateFileW(wide.c_str(), access, ShareAll, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    LastError();
    return file;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Opens a file that every node shares and writes in place (the lock file, the log), made when
// it does not exist; another node that makes it at the same moment makes the same file.
HANDLE OpenSharedFile(const std::string& path, DWORD access) {
  return OpenRegularFile(path, access, OPEN_ALWAYS);
}

// The whole file, as the lock takes it.
bool TryLock(HANDLE file, bool exclusive, bool* failed) {
  OVERLAPPED whole{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) return true;
  DWORD error = GetLastError();
  *failed = error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
  if (*failed) LastError();
  return false;
}

void Unlock(HANDLE file) {
  OVERLAPPED whole{};
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
}

// Takes the lock of the whole file: one try, which costs nothing while nobody holds it; and
// while another program holds it, tries again every LockRetryMs through the slices of
// WaitForLockInSlices. 0, ETIMEDOUT after LockWaitLimitMs, or the error number.
int TakeFileLock(HANDLE file, bool exclusive, const LockWaitWatch& watch) {
  auto trySlice = [&](unsigned sliceMs) {
    bool failed = false;
    for (unsigned tried = 0;; tried += LockRetryMs) {
      if (TryLock(file, exclusive, &failed)) return 0;
      if (failed) return errno;
      if (tried >= sliceMs) return EAGAIN;
      FileWaits.Pause(LockRetryMs);
    }
  };
  return WaitForLockInSlices(trySlice, FileWaits.MonotonicMs, watch);
}

// A name for the new file beside the one it replaces, of this program alone.
std::string NewFileName(const std::string& path) {
  static std::mt19937_64 generator{std::random_device{}() ^ GetCurrentProcessId()};
  constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = path + ".";
  for (int i = 0; i < 8; ++i) name += Digits[generator() % 36];
  return name;
}

// Moves the new file over the old one, the move written through before it returns. A program
// that has the old file open for a moment (another node reading it outside the lock, a virus
// scanner, an indexer) makes the move fail with a refusal of access, or under Wine whenever it is
// open at all: the move is tried again for a while, as it would succeed once they close it.
int MoveOver(const std::wstring& fresh, const std::wstring& target) {
  // Measured on the machine's clock, whatever clock the lock waits are on: a move is not a
  // wait that a test runs on its own clock.
  const ULONGLONG giveUp = GetTickCount64() + MoveRetryLimitMs;
  for (;;) {
    if (MoveFileExW(fresh.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    DWORD error = GetLastError();
    bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!held || GetTickCount64() >= giveUp) return LastError();
    Sleep(MoveRetryMs);
  }
}

// Removes the new files that interrupted replacements of path left beside it: regular files of
// its name, a dot and eight characters, last written more than StrayReplacementSeconds ago, so
// that a replacement another node is making at this moment keeps its file.
void RemoveStrayReplacements(const std::string& path) {
  const std::filesystem::path target(WideFromUtf8(path));
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = L".";
  const std::string base = Utf8FromWide(target.filename().wstring());
  const auto oldest =
      std::filesystem::file_time_type::clock::now() - std::chrono::seconds(StrayReplacementSeconds);
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (!IsNewFileNameOf(Utf8FromWide(entries->path().filename().wstring()), base)) continue;
    std::error_code looked;
    if (!entries->is_regular_file(looked) || entries->last_write_time(looked) >= oldest || looked)
      continue;
    DeleteFileW(entries->path().c_str());
  }
}

// A file that the sysop made read-only, or that this program may not write, is EACCES; 0 for
// one that may be written or is not there.
int WritableRefusal(const std::wstring& target) {
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : 0;
  CloseHandle(file);
  return 0;
}

// Copies the old file's bytes from an offset to its end after what the new file holds, a piece
// at a time. 0, or the error number.
int CopyOldTail(const std::string& old, std::uint64_t from, HANDLE fresh) {
  HANDLE source = OpenRegularFile(old, GENERIC_READ, OPEN_EXISTING);
  if (source == INVALID_HANDLE_VALUE) return errno == ENOENT ? 0 : errno;
  int error = 0;
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(from);
  if (!SetFilePointerEx(source, offset, nullptr, FILE_BEGIN)) error = LastError();
  std::string piece(ReplacementCopyBytes, '\0');
  while (error == 0) {
    DWORD got = 0;
    if (!ReadFile(source, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
      error = LastError();
      break;
    }
    if (got == 0) break;
    if (!WriteAll(fresh, std::string_view(piece.data(), got))) error = errno;
  }
  CloseHandle(source);
  return error;
}

// ReplaceFile on Windows: the content goes to a new file beside the old one, flushed to the
// disk, and the new file is moved over the old one, the move itself written through before it
// returns.
int ReplaceChecked(const std::string& path, std::string_view content, const Replacement& how) {
  std::wstring target = WideFromUtf8(path);
  if (int refusal = NotRegularAt(target)) return refusal;
  if (how.WritableOnly) {
    if (int refusal = WritableRefusal(target)) return refusal;
  }
  RemoveStrayReplacements(path);
  std::wstring fresh;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    fresh = WideFromUtf8(NewFileName(path));
    file = CreateFileW(fresh.c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (file == INVALID_HANDLE_VALUE) return LastError();
  int error = 0;
  if (!WriteAll(file, content))
    error = errno;
  else if (how.KeepOldFrom)
    error = CopyOldTail(path, *how.KeepOldFrom, file);
  if (error == 0 && !FlushFileBuffers(file)) error = LastError();
  CloseHandle(file);
  if (error == 0) error = MoveOver(fresh, target);
  if (error != 0) DeleteFileW(fresh.c_str());
  return error;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadFileStart(path, MaxFileBytes);
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most) {
  HANDLE file = OpenRegularFile(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[16384];
  while (content.size() < most) {
    DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, most - content.size()));
    DWORD got = 0;
    if (!ReadFile(file, buffer, wanted, &got, nullptr)) {
      LastError();
      int reason = errno;
      CloseHandle(file);
      errno = reason;
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

// A shared file is read as any other: Windows lets only an administrator (or a developer's
// machine) make symbolic links, so there is no other user's link to refuse.
std::optional<std::string> ReadSharedFileStart(const std::string& path, std::size_t most) {
  return ReadFileStart(path, most);
}

int ReplaceFile(const std::string& path, std::string_view content, const Replacement& how) {
  return ReplaceChecked(path, content, how);
}

int WithNewFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                    const LockWaitWatch& watch) {
  HANDLE file = OpenSharedFile(lockPath, GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE && errno == EACCES && !exclusive)
    file = OpenRegularFile(lockPath, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return errno;
  int error = 0;
  try {
    error = TakeFileLock(file, exclusive, watch);
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  if (error != 0) {
    CloseHandle(file);
    return error;
  }
  try {
    body();
  } catch (...) {
    Unlock(file);
    CloseHandle(file);
    throw;
  }
  Unlock(file);
  CloseHandle(file);
  return 0;
}

SharedAppend AppendToSharedFile(const std::string& path, std::string_view text) {
  SharedAppend result;
  HANDLE file = OpenSharedFile(path, GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) {
    result.OpenError = errno;
    return result;
  }
  int locked = -1;
  try {
    locked = TakeFileLock(file, true, {});
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  // Under the lock the end stays where it is found, so the text goes there whole or is cut
  // off again.
  LARGE_INTEGER end{};
  bool cuttable = locked == 0 && SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END);
  if (locked != 0) SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END);
  std::string_view left = text;
  while (!left.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 20));
    if (!WriteFile(file, left.data(), chunk, &written, nullptr) || written == 0) break;
    left.remove_prefix(written);
  }
  result.Whole = left.empty();
  if (cuttable && !left.empty() && left.size() < text.size()) {
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
  if (locked == 0) Unlock(file);
  CloseHandle(file);
  return result;
}
