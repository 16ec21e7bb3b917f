// Files as the door meets them: paths written the DOS way, whole-file reads, the text-line
// rule that drop files and configuration files share, and the shared files of several nodes:
// rewrites that replace a file whole, and the lock that serialises read-modify-writes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest text the door keeps; a longer line keeps its first 255 characters.
inline constexpr std::size_t MaxTextLength = 255;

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
  // fcntl with F_SETLKW: waits for a POSIX record lock.
  int (*WaitForLock)(int descriptor, struct flock* region);
  int (*Truncate)(int descriptor, off_t length);
};

// The table in use; tests replace entries and put the real ones back with RestoreFileSystem.
extern FileSystemCalls FileSystem;
void RestoreFileSystem();

// The whole content of a regular file, or nothing (errno set) when it cannot be opened, is not
// a regular file, or a read fails half-way (a part of a file is never taken for the whole).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces a file with new content in one step: the content goes to a new file in the same
// directory, which is flushed to the disk and then renamed over the old one, and the directory
// is flushed too. A reader or a crash at any moment finds the old file or the new one, whole.
// A symbolic link is kept and its target replaced. 0, or the error number of the failure (the
// old file is then untouched and the new one removed).
int ReplaceFile(const std::string& path, std::string_view content);

// Runs body while this program holds the lock file's POSIX record lock (exclusive, or shared
// with other readers), waiting as long as another program holds it the other way. The lock
// is let go when body returns or ends the program. 0, or the error number when the lock file
// cannot be opened or locked (body has not run then). Called again inside body for the same
// lock file, it runs the inner body under the lock already held, or, for an exclusive lock
// inside a shared one, refuses with EDEADLK.
int WithFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body);

// The lines of a text: each line ends at CR LF, a bare CR or a bare LF; a Ctrl-Z ends the
// text; each line keeps its first kept characters (255, or as many as it has for lines that
// hold paths). A last line without an end still counts.
std::vector<std::string> SplitTextLines(std::string_view text, std::size_t kept = MaxTextLength);

// Line n (1-based) of lines, or an empty text past the end.
std::string LineAt(const std::vector<std::string>& lines, std::size_t n);

// Characters first to last (1-based) of a text, shorter or empty when the text is shorter.
std::string CharactersOf(std::string_view text, std::size_t first, std::size_t last);

// The number rule of the door: leading blanks skipped, an optional sign, then decimal digits
// to the end of the text; anything else, or no digit at all, gives 0.
long long NumberOf(std::string_view text);
