// Files as the door meets them: paths written the DOS way, whole-file reads, and the shared
// files of several nodes: rewrites that replace a file whole, and the lock that serialises
// read-modify-writes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path as the sysop or the BBS wrote it, as Linux can open it: a backslash separates like a
// slash, and a name that does not exist in its letter case is looked up case-insensitively in
// its folder (the first match in name order). The door's own files keep their names as given.
std::string ResolveDosPath(std::string_view path);

/*
** The system calls under every file operation below, in one table, so that a test can make
** the Nth write fail (EIO, ENOSPC, a short write) or a rename go wrong without touching the
** code above it.
*/
struct FileSystemCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  ssize_t (*Read)(int descriptor, void* buffer, size_t size);
  ssize_t (*Write)(int descriptor, const void* buffer, size_t size);
  int (*Fsync)(int descriptor);
  int (*Fstat)(int descriptor, struct stat* status);
  int (*Close)(int descriptor);
  int (*Rename)(const char* from, const char* to);
  int (*Unlink)(const char* path);
  // fcntl with F_SETLKW for at most timeoutMs (0: one try, F_SETLK): takes a POSIX record
  // lock, waiting while another program holds it the other way. -1 with EAGAIN (or EACCES)
  // when the time passed first, EINTR when a signal came.
  int (*WaitForLock)(int descriptor, struct flock* region, unsigned timeoutMs);
  int (*Truncate)(int descriptor, off_t length);
  int (*Fchmod)(int descriptor, mode_t mode);
  int (*Fchown)(int descriptor, uid_t owner, gid_t group);
};

// The table in use; tests replace entries and put the real ones back with RestoreFileSystem.
extern FileSystemCalls FileSystem;
void RestoreFileSystem();

// The whole content of a regular file, or nothing (errno set) when it cannot be opened, is not
// a regular file, or a read fails half-way (a part of a file is never taken for the whole).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes all of content to the descriptor, going on after short writes and interruptions.
// False (errno set; ENOSPC when nothing more is taken and no error is told) on a failure.
bool WriteAll(int descriptor, std::string_view content);

// The first bytes of a regular file, at most most of them, refused as ReadWholeFile refuses.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most);

// Opens a file, with flags, only when it is a regular file or a symbolic link to one (created
// with mode when flags ask for it and it does not exist): a FIFO, a device or a folder in its place
// is refused, EINVAL (EISDIR for a folder), and opening it never waits for a reader or a modem. The
// descriptor, or -1 with errno set.
int OpenRegularFile(const std::string& path, int flags, mode_t mode);

// Opens a file that every node shares and writes in place (the lock file, the log), refused as
// OpenRegularFile refuses. One that does not exist is made readable by all and writable by
// everyone who may write its folder (and in the folder's group where this program may give it), not
// as the creator's umask would have it. The descriptor, or -1 with errno set.
int OpenSharedFile(const std::string& path, int flags);

// Replaces a file with new content in one step: the content goes to a new file in the same
// directory, which is flushed to the disk and then renamed over the old one, and the directory
// is flushed too. A reader or a crash at any moment finds the old file or the new one, whole.
// A symbolic link is kept and its target replaced, also a link whose target does not exist
// yet. The new file keeps the old one's mode, and its owner and group as far as this program
// may give them. Something other than a regular file in the way is refused: EINVAL, or EISDIR
// for a folder. 0, or the error number of the failure (the old file is then untouched and the
// new one removed).
int ReplaceFile(const std::string& path, std::string_view content);
// ReplaceFile for a file that the sysop may have made read-only: one that this program may not
// write, or that has no write permission for anyone, is refused with EACCES, as an editor
// refuses it, rather than replaced from under its mode.
int ReplaceWritableFile(const std::string& path, std::string_view content);

// The longest a program waits for a lock that another program holds; then ETIMEDOUT.
inline constexpr unsigned LockWaitLimitMs = 30000;
// Called between the slices of a wait for a lock that another program holds, with how long the
// wait has lasted so far; it may end the program, which lets everything go that the wait took.
using LockWaitWatch = std::function<void(unsigned waitedMs)>;

// Takes a POSIX record lock of region on a descriptor: one try, which costs nothing while
// nobody holds the lock; and while another program holds it, waits in slices of a fraction of
// a second, the lock taken the moment it is let go. Between the slices a pending signal ends
// the program (through Delay) and watch is called. 0, ETIMEDOUT after LockWaitLimitMs, or the
// error number.
int TakeFileLock(int descriptor, struct flock& region, const LockWaitWatch& watch);

// Runs body while this program holds the lock file's POSIX record lock (exclusive, or shared
// with other readers), waiting (TakeFileLock) while another program holds it the other way.
// The lock file is made as OpenSharedFile makes it. The lock is let go when body returns or ends
// the program. 0, or the error number when the lock file cannot be opened or locked (body has not
// run then). Called again inside body for the same lock file, it runs the inner body under the
// lock already held, or, for an exclusive lock inside a shared one, refuses with EDEADLK.
int WithFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                 const LockWaitWatch& watch = {});
