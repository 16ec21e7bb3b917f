// Files as the door meets them: paths written the DOS way, whole-file reads, and the shared
// files of several nodes: rewrites that replace a file whole, appends of whole entries, and the
// lock that serialises read-modify-writes. The system calls under them, and the table a test
// breaks them through, are platform/files/posix/file_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path as the sysop or the BBS wrote it, as Linux can open it: a backslash separates like a
// slash, and a name that does not exist in its letter case is looked up case-insensitively in
// its folder (the first match in name order). The door's own files keep their names as given.
std::string ResolveDosPath(std::string_view path);

// The whole content of a regular file, or nothing (errno set) when it cannot be opened, is not
// a regular file, or a read fails half-way (a part of a file is never taken for the whole).
std::optional<std::string> ReadWholeFile(const std::string& path);

// The first bytes of a regular file, at most most of them, refused as ReadWholeFile refuses.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most);

// How a replacement treats the file it replaces.
struct Replacement {
  // The old file's bytes from this offset to its end follow the new content, copied from file
  // to file in pieces of ReplacementCopyBytes: what a replacement holds in memory is its content
  // and one piece, however long the old file is. Nothing when the old file is shorter or missing.
  std::optional<std::uint64_t> KeepOldFrom;
  // A file that the sysop made read-only, one that this program may not write or that has no
  // write permission for anyone, is refused with EACCES, as an editor refuses it, rather than
  // replaced from under its mode.
  bool WritableOnly = false;
};
inline constexpr std::size_t ReplacementCopyBytes = 64 * 1024;
// A new file that a replacement leaves behind when it is interrupted (killed, or the machine
// lost) is taken for one after this long: the next replacement of the same file removes it.
inline constexpr unsigned StrayReplacementSeconds = 600;
// For the backends: whether a name is one that a replacement gives its new file for the file
// named base (base, a dot and eight characters of 0-9 and a-z).
bool IsNewFileNameOf(std::string_view name, std::string_view base);

// Replaces a file with new content in one step: the content goes to a new file in the same
// directory, named after the file, a dot and eight characters of 0-9 and a-z, which is flushed to
// the disk and then renamed over the old one, and the directory is flushed too. A reader or a
// crash at any moment finds the old file or the new one, whole. Such new files of the same file
// that are older than StrayReplacementSeconds are removed first. A symbolic link is kept and its
// target replaced, also a link whose target does not exist yet, when every link on the way
// belongs to this program's user or to root (else EACCES, as the kernel's protected_symlinks
// rule refuses such a link in a shared folder). The new file keeps the old one's mode, and its
// owner and group as far as this program may give them. Something other than a regular file in the
// way is refused: EINVAL, or EISDIR for a folder. 0, or the error number of the failure (the old
// file is then untouched and the new one removed).
int ReplaceFile(const std::string& path, std::string_view content, const Replacement& how = {});
// ReplaceFile for a file that the sysop may have made read-only (Replacement::WritableOnly).
inline int ReplaceWritableFile(const std::string& path, std::string_view content) {
  Replacement how;
  how.WritableOnly = true;
  return ReplaceFile(path, content, how);
}

// ReadFileStart for a file that every node shares, which others may have put a link in place
// of: a link on the way that belongs to neither this program's user nor root is EACCES, and its
// target is not read.
std::optional<std::string> ReadSharedFileStart(const std::string& path, std::size_t most);

// The longest a program waits for a lock that another program holds; then ETIMEDOUT.
inline constexpr unsigned LockWaitLimitMs = 30000;
// Called between the slices of a wait for a lock that another program holds, with how long the
// wait has lasted so far; it may end the program, which lets everything go that the wait took.
using LockWaitWatch = std::function<void(unsigned waitedMs)>;

// Runs body while this program holds the lock file's POSIX record lock (exclusive, or shared
// with other readers), waiting while another program holds it the other way: in slices of a
// fraction of a second, between which a pending signal ends the program (through Delay) and watch
// is called, until LockWaitLimitMs has passed (then ETIMEDOUT). The lock file is made as a shared
// file is (AppendToSharedFile). The lock is let go when body returns or ends the program. 0, or the
// error number when the lock file cannot be opened or locked (body has not run then). Called again
// inside body for the same lock file, it runs the inner body under the lock already held, or, for
// an exclusive lock inside a shared one, refuses with EDEADLK.
int WithFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                 const LockWaitWatch& watch = {});
// For the backends: the wait for a lock, the same on every system. trySlice tries to take the
// lock for at most sliceMs (0: one try that does not wait) and gives 0 when it took it, EAGAIN
// while another program holds it, or the error number. After the first try, the wait goes on in
// slices of LockWaitSliceMs, between which the platform's short delay acts on a pending signal
// and services the lines, and watch is called; the bound is the time that has passed on nowMs,
// not the sum of the slices, since the delays and the watch take time of their own. 0,
// ETIMEDOUT after LockWaitLimitMs, or the error number.
inline constexpr unsigned LockWaitSliceMs = 250;
int WaitForLockInSlices(const std::function<int(unsigned sliceMs)>& trySlice,
                        std::int64_t (*nowMs)(), const LockWaitWatch& watch);
// For the backends: WithFileLock for a lock file that this program does not hold yet. It opens
// the file, waits for its lock as WithFileLock says, runs body and lets the lock go; the nesting
// is WithFileLock's own.
int WithNewFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                    const LockWaitWatch& watch);

// What became of an append to a shared file.
struct SharedAppend {
  int OpenError = 0;   // the file could not be opened: this error number, and nothing written
  bool Whole = false;  // the text went in whole
};
// Appends text to a file that every node shares and writes in place (the log), in one write to
// the end, under the file's lock: another node's text comes before or after it, never inside it.
// A write that fails part-way (a full disk) has its piece cut off again, so that the file keeps
// whole texts; without the lock (a file system that has none) the piece stays, since another
// node may have appended after it. The file is refused as ReadWholeFile refuses one (EINVAL, or
// EISDIR for a folder), never waited on; one that does not exist is made readable by all and
// writable by everyone who may write its folder (and in the folder's group where this program
// may give it), not as the creator's umask would have it. A wait for the lock may end the
// program, as WithFileLock's does.
SharedAppend AppendToSharedFile(const std::string& path, std::string_view text);
