// Files as the door meets them: DOS paths made openable on Linux, whole-file reads of regular
// files, whole-file replacement and the lock of the shared files, and the line, character and
// number rules of the door's texts.
#include "platform/files/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <random>

#include "platform/seam/platform.h"

namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}
// The timer's signal came during a wait for a lock.
volatile sig_atomic_t LockTimerRang = 0;

void NoteLockTimer(int) {
  LockTimerRang = 1;
}

// The blocking lock call, cut short by a timer: its signal (SIGURG, which nothing else in the
// program uses, and which a process ignores by default) has a handler that only notes it and no
// SA_RESTART, so the call returns with EINTR. The timer rings again every timeoutMs, so a ring
// that came just before the call only delays the end by one more period. Another signal ends
// the call as well, and the caller acts on it.
int RealWaitForLock(int descriptor, struct flock* region, unsigned timeoutMs) {
  if (timeoutMs == 0) return fcntl(descriptor, F_SETLK, region);
  struct sigaction noting {};
  struct sigaction saved {};
  noting.sa_handler = NoteLockTimer;
  sigemptyset(&noting.sa_mask);
  sigaction(SIGURG, &noting, &saved);
  sigevent ring{};
  ring.sigev_notify = SIGEV_SIGNAL;
  ring.sigev_signo = SIGURG;
  timer_t timer{};
  int result = -1;
  int reason = 0;
  if (timer_create(CLOCK_MONOTONIC, &ring, &timer) != 0) {
    // Without a timer the wait cannot be cut short: one try stands for it.
    result = fcntl(descriptor, F_SETLK, region);
    reason = errno;
  } else {
    timespec period{static_cast<time_t>(timeoutMs / 1000),
                    static_cast<long>(timeoutMs % 1000) * 1000000};
    itimerspec due{period, period};
    LockTimerRang = 0;
    timer_settime(timer, 0, &due, nullptr);
    result = fcntl(descriptor, F_SETLKW, region);
    reason = errno;
    timer_delete(timer);
    if (result != 0 && reason == EINTR && LockTimerRang) reason = EAGAIN;
  }
  sigaction(SIGURG, &saved, nullptr);
  errno = reason;
  return result;
}

constexpr FileSystemCalls RealFileSystem = {
    RealOpen, read,   write,           fsync,     fstat,  close,
    rename,   unlink, RealWaitForLock, ftruncate, fchmod, fchown,
};

// A slice of a wait for a lock that another program holds: the caller's line, the time limit
// and the bound are looked at this often.
constexpr unsigned LockWaitSliceMs = 250;

// The mode bits a file's status keeps for its owner, group and others, set-id and sticky.
constexpr mode_t PermissionBits = 07777;

// No drop file or configuration file comes near this; the cap keeps a huge or endless file
// from taking the memory of the door.
constexpr std::size_t MaxFileBytes = 1024 * 1024;

// The lock files whose locks this program holds in WithFileLock, outermost first.
struct LockHeld {
  std::string Path;
  bool Exclusive = false;
};
std::vector<LockHeld> HeldLocks;

// Whether two paths name one file, without opening either: an open and close of the held lock
// file would let its lock go.
bool SameFile(const std::string& path, const std::string& other) {
  std::error_code error;
  return path == other || std::filesystem::equivalent(path, other, error);
}

// The lock held on the file of path, or nothing.
const LockHeld* HeldLockOf(const std::string& path) {
  for (const LockHeld& held : HeldLocks) {
    if (SameFile(path, held.Path)) return &held;
  }
  return nullptr;
}

char FoldCase(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool SameNameIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return FoldCase(a) == FoldCase(b); });
}

bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The entry of folder whose name equals name but for letter case, the first in name order, or
// nothing when the folder has none or cannot be listed.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::optional<std::string> found;
  // Stepping with an error code: a folder that fails half-way gives what was seen, not a throw.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string candidate = entries->path().filename().string();
    if (SameNameIgnoringCase(candidate, name) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

// Closes a descriptor and keeps errno as it was: for the ways out of a failed operation.
void CloseKeepingError(int descriptor) {
  int reason = errno;
  FileSystem.Close(descriptor);
  errno = reason;
}

// A name for the new file beside the one it replaces. Several programs, on this machine or on
// others sharing the directory, may replace the same file at once, so each takes a name of its
// own: random, and created exclusively.
std::string NewFileName(const std::string& path) {
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(getpid())};
  constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = path + ".";
  for (int i = 0; i < 8; ++i) name += Digits[generator() % 36];
  return name;
}

// The directory that holds a path, for flushing the rename into it.
std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Flushes a directory, so that a rename in it survives a power cut. File systems that cannot
// flush a directory say EINVAL; the rename itself has happened, so that is no failure.
int FlushFolder(const std::string& folder) {
  int descriptor = FileSystem.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  int error = FileSystem.Fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
  FileSystem.Close(descriptor);
  return error;
}

// The file that a replacement of path renames over: symbolic links are followed, so that a
// sysop's link from the BBS's folder to the file stays a link, also one whose target the BBS
// has not made yet. A relative target is taken from the link's own folder, as the system
// takes it; a loop of links ends where it started.
std::string ReplacedPath(const std::string& path) {
  // The system's own bound on the links of one path name.
  constexpr int MostLinks = 40;
  std::filesystem::path current = path;
  for (int followed = 0; followed < MostLinks; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
      return current.string();
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) return current.string();
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return path;
}

// The error number that refuses a file of this status: it is not a regular file.
int NotRegularError(const struct stat& status) {
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// Gives a new file the owner and the mode of the one it replaces. The owner and the group
// need privileges that a node may not have: what cannot be given is left as created, and the
// group alone is tried, which a member of the old file's group may give. The mode comes last,
// as a change of owner clears the set-id bits.
void TakeOverStatus(int descriptor, const struct stat& old) {
  if (FileSystem.Fchown(descriptor, old.st_uid, old.st_gid) != 0)
    FileSystem.Fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
  FileSystem.Fchmod(descriptor, old.st_mode & PermissionBits);
}

// The file that a replacement renames over, and its status when it exists.
struct ReplacedFile {
  std::string Target;
  struct stat Old {};
  bool Exists = false;
};

// One look serves the usual case, the file itself in place; a link is followed to its end.
ReplacedFile FindReplaced(const std::string& path) {
  ReplacedFile replaced;
  replaced.Target = path;
  replaced.Exists = lstat(path.c_str(), &replaced.Old) == 0;
  if (replaced.Exists && S_ISLNK(replaced.Old.st_mode)) {
    replaced.Target = ReplacedPath(path);
    replaced.Exists = stat(replaced.Target.c_str(), &replaced.Old) == 0;
  }
  return replaced;
}

// ReplaceFile once the file it renames over is found.
int ReplaceFound(const ReplacedFile& replaced, std::string_view content) {
  if (replaced.Exists && !S_ISREG(replaced.Old.st_mode)) return NotRegularError(replaced.Old);
  std::string fresh;
  int descriptor = -1;
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    fresh = NewFileName(replaced.Target);
    descriptor = FileSystem.Open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return errno;
  if (replaced.Exists) TakeOverStatus(descriptor, replaced.Old);
  bool flushed = WriteAll(descriptor, content) && FileSystem.Fsync(descriptor) == 0;
  if (!flushed) CloseKeepingError(descriptor);
  // A close can be the first to report a failed write on a network file system.
  if (!flushed || FileSystem.Close(descriptor) != 0 ||
      FileSystem.Rename(fresh.c_str(), replaced.Target.c_str()) != 0) {
    int error = errno;
    FileSystem.Unlink(fresh.c_str());
    return error;
  }
  return FlushFolder(FolderOf(replaced.Target));
}

// A file that every node shares in place (the lock file, the log) is every node's, whichever
// user made it: readable by all, writable by each class of users that may write its folder,
// and in the folder's group where this program may give it, so that a creator's restrictive
// umask does not lock the other nodes out.
void ShareWithTheFolder(int descriptor, const std::string& path) {
  struct stat folder {};
  if (stat(FolderOf(path).c_str(), &folder) != 0) return;
  mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  if (folder.st_mode & S_IWGRP) mode |= S_IWGRP;
  if (folder.st_mode & S_IWOTH) mode |= S_IWGRP | S_IWOTH;
  FileSystem.Fchown(descriptor, static_cast<uid_t>(-1), folder.st_gid);
  FileSystem.Fchmod(descriptor, mode);
}

// The lock file opened for reading and writing. A lock file that another user made without
// write permission for this one still serves a shared lock.
int OpenLockFile(const std::string& lockPath, bool exclusive) {
  int descriptor = OpenSharedFile(lockPath, O_RDWR);
  if (descriptor < 0 && errno == EACCES && !exclusive)
    descriptor = OpenRegularFile(lockPath, O_RDONLY, 0);
  return descriptor;
}

}  // namespace

FileSystemCalls FileSystem = RealFileSystem;

void RestoreFileSystem() {
  FileSystem = RealFileSystem;
}

std::string ResolveDosPath(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');

  std::string resolved;
  // Once a component is found in no letter case, nothing below it can exist.
  bool lost = false;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = slashed.find('/', start);
    std::string name = slashed.substr(start, end == std::string::npos ? end : end - start);
    bool plainName = !name.empty() && name != "." && name != "..";
    if (plainName && !lost) {
      std::string folder = first ? "." : resolved.empty() ? "/" : resolved;
      std::string candidate = first ? name : resolved + "/" + name;
      if (!EntryExists(candidate)) {
        std::optional<std::string> match = FindIgnoringCase(folder, name);
        if (match)
          name = *match;
        else
          lost = true;
      }
    }
    if (!first) resolved += '/';
    resolved += name;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return resolved;
}

bool WriteAll(int descriptor, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = FileSystem.Write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    // A disk that takes nothing and reports no error is full.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadFileStart(path, MaxFileBytes);
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most) {
  // A FIFO or a device in the file's place is refused, never waited on.
  int descriptor = OpenRegularFile(path, O_RDONLY, 0);
  if (descriptor < 0) return std::nullopt;
  std::string content;
  char buffer[16384];
  while (content.size() < most) {
    std::size_t wanted = std::min(sizeof buffer, most - content.size());
    ssize_t got = FileSystem.Read(descriptor, buffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      CloseKeepingError(descriptor);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  FileSystem.Close(descriptor);
  return content;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // Non-blocking for the open: a FIFO without a reader then fails at once (ENXIO), and a serial
  // device does not wait for its carrier. What is kept is a regular file, which reads, writes
  // and takes record locks alike with the flag or without it, so it stays as opened.
  int descriptor = FileSystem.Open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  struct stat status {};
  if (descriptor < 0) {
    int reason = errno;
    errno = reason == ENXIO && stat(path.c_str(), &status) == 0 ? NotRegularError(status) : reason;
    return -1;
  }
  if (FileSystem.Fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    int reason = NotRegularError(status);
    FileSystem.Close(descriptor);
    errno = reason;
    return -1;
  }
  return descriptor;
}

int OpenSharedFile(const std::string& path, int flags) {
  for (;;) {
    int descriptor = OpenRegularFile(path, flags & ~O_CREAT, 0);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    descriptor = OpenRegularFile(path, flags | O_CREAT | O_EXCL, 0666);
    if (descriptor >= 0) {
      ShareWithTheFolder(descriptor, path);
      return descriptor;
    }
    // Another node made it in the meantime: open theirs.
    if (errno != EEXIST) return -1;
  }
}

int ReplaceFile(const std::string& path, std::string_view content) {
  return ReplaceFound(FindReplaced(path), content);
}

int ReplaceWritableFile(const std::string& path, std::string_view content) {
  const ReplacedFile replaced = FindReplaced(path);
  if (replaced.Exists && S_ISREG(replaced.Old.st_mode)) {
    bool writableByAnyone = (replaced.Old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (!writableByAnyone || faccessat(AT_FDCWD, replaced.Target.c_str(), W_OK, AT_EACCESS) != 0)
      return EACCES;
  }
  return ReplaceFound(replaced, content);
}

int TakeFileLock(int descriptor, struct flock& region, const LockWaitWatch& watch) {
  if (FileSystem.WaitForLock(descriptor, &region, 0) == 0) return 0;
  unsigned waited = 0;
  for (;;) {
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return errno;
    // A short delay of the platform: a pending signal ends the program there, and the serial
    // lines are serviced, so that the watch sees a hang-up.
    Delay(1);
    if (watch) watch(waited);
    if (waited >= LockWaitLimitMs) return ETIMEDOUT;
    unsigned slice = std::min(LockWaitSliceMs, LockWaitLimitMs - waited);
    if (FileSystem.WaitForLock(descriptor, &region, slice) == 0) return 0;
    // A signal cut the slice short; it is acted on before the next.
    if (errno != EINTR) waited += slice;
  }
}

int WithFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                 const LockWaitWatch& watch) {
  // A POSIX record lock belongs to the process and the file, not to the descriptor: closing
  // any descriptor of the file lets every lock of the process on it go. A nested call on the
  // lock already held must therefore not open and close the file again, or the outer body
  // would go on unprotected without anyone noticing. The nested body runs under the lock held
  // when that lock covers it. A nested exclusive lock inside a shared one is refused: the
  // upgrade would have to wait for the other readers, any of which may wait for us.
  if (const LockHeld* held = HeldLockOf(lockPath)) {
    if (exclusive && !held->Exclusive) return EDEADLK;
    body();
    return 0;
  }
  int descriptor = OpenLockFile(lockPath, exclusive);
  if (descriptor < 0) return errno;
  struct flock region {};
  region.l_type = exclusive ? F_WRLCK : F_RDLCK;
  region.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  int error = 0;
  // A wait that ends the program (a signal, a hang-up) closes the lock file on its way out.
  try {
    error = TakeFileLock(descriptor, region, watch);
  } catch (...) {
    FileSystem.Close(descriptor);
    throw;
  }
  if (error != 0) {
    FileSystem.Close(descriptor);
    return error;
  }
  HeldLocks.push_back({lockPath, exclusive});
  // Closing the descriptor lets the lock go, also when body ends the program by a throw.
  try {
    body();
  } catch (...) {
    HeldLocks.pop_back();
    FileSystem.Close(descriptor);
    throw;
  }
  HeldLocks.pop_back();
  FileSystem.Close(descriptor);
  return 0;
}
