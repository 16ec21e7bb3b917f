// The system calls under the file operations of platform/files/files.h, in one table, and the
// operations on descriptors built on them that the platform's POSIX code shares: so that a test
// can make the Nth write fail (EIO, ENOSPC, a short write) or a rename go wrong without touching
// the code above it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/files.h"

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
  // A clock that only goes forward, in milliseconds: the bound of a wait for a lock is measured
  // on it, whatever the program does between the slices of the wait.
  std::int64_t (*MonotonicMs)();
};

// The table in use; tests replace entries and put the real ones back with RestoreFileSystem.
extern FileSystemCalls FileSystem;
void RestoreFileSystem();

// Writes all of content to the descriptor, going on after short writes and interruptions.
// False (errno set; ENOSPC when nothing more is taken and no error is told) on a failure.
bool WriteAll(int descriptor, std::string_view content);

// Opens a file, with flags, only when it is a regular file or a symbolic link to one (created
// with mode when flags ask for it and it does not exist): a FIFO, a device or a folder in its place
// is refused, EINVAL (EISDIR for a folder), and opening it never waits for a reader or a modem. The
// descriptor, or -1 with errno set.
int OpenRegularFile(const std::string& path, int flags, mode_t mode);

// Opens a file that every node shares and writes in place (the lock file, the log), refused as
// OpenRegularFile refuses. One that does not exist is made readable by all and writable by
// everyone who may write its folder (and in the folder's group where this program may give it), not
// as the creator's umask would have it. In a folder that others may write, a symbolic link in the
// file's place is not followed (ELOOP); elsewhere it is followed as ForeignLinkError allows. A
// link that leads nowhere is ENOENT: the open is tried a bounded number of times, never without
// end. The descriptor, or -1 with errno set.
int OpenSharedFile(const std::string& path, int flags);

// The file that path leads to, its symbolic links followed one by one (a relative target taken
// from the link's own folder, as the system takes it; a loop of links ends where it started),
// also when the last target does not exist yet; and whether a link on the way belongs to
// someone other than this program's user and root.
struct LinkEnd {
  std::string Path;
  bool Foreign = false;
};
LinkEnd FollowLinks(const std::string& path);
// Whether the symbolic links from path to its file may be followed, as the kernel's
// protected_symlinks rule has it: every link on the way belongs to this program's user or to
// root. 0, or EACCES for a link of anyone else (path itself no link: 0).
int ForeignLinkError(const std::string& path);

// Takes a POSIX record lock of region on a descriptor: one try, which costs nothing while
// nobody holds the lock; and while another program holds it, waits in slices of a fraction of
// a second, the lock taken the moment it is let go. Between the slices a pending signal ends
// the program (through Delay) and watch is called. 0, ETIMEDOUT after LockWaitLimitMs, or the
// error number.
int TakeFileLock(int descriptor, struct flock& region, const LockWaitWatch& watch);

// The error number that refuses a file of this status: it is not a regular file.
int NotRegularError(const struct stat& status);
// The directory that holds a path.
std::string FolderOf(const std::string& path);
