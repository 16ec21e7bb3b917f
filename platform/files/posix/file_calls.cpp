// The system calls under the files, in the table that tests break them through, and the
// operations on descriptors built on them: whole writes, opens of regular and shared files, and
// the wait for a record lock.
#include "platform/files/posix/file_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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

std::int64_t RealMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

constexpr FileSystemCalls RealFileSystem = {
    RealOpen,        read,      write,  fsync,  fstat,           close, rename, unlink,
    RealWaitForLock, ftruncate, fchmod, fchown, RealMonotonicMs,
};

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

// Whether users other than the folder's owner may write in the folder of path: then any of them
// may put a link in a shared file's place.
bool OthersMayWriteFolder(const std::string& path) {
  struct stat folder {};
  return stat(FolderOf(path).c_str(), &folder) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// How many times a shared file is looked for and made before its absence is taken as it is: a
// node that makes and another that removes it at once cannot keep it away longer.
constexpr int SharedOpenAttempts = 3;

}  // namespace

FileSystemCalls FileSystem = RealFileSystem;

void RestoreFileSystem() {
  FileSystem = RealFileSystem;
}

// The error number that refuses a file of this status: it is not a regular file.
int NotRegularError(const struct stat& status) {
  return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// The directory that holds a path.
std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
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

LinkEnd FollowLinks(const std::string& path) {
  // The system's own bound on the links of one path name.
  constexpr int MostLinks = 40;
  LinkEnd end;
  std::filesystem::path current = path;
  for (int followed = 0; followed < MostLinks; ++followed) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      end.Path = current.string();
      return end;
    }
    if (status.st_uid != geteuid() && status.st_uid != 0) end.Foreign = true;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) {
      end.Path = current.string();
      return end;
    }
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  end.Path = path;
  return end;
}

int ForeignLinkError(const std::string& path) {
  return FollowLinks(path).Foreign ? EACCES : 0;
}

int OpenSharedFile(const std::string& path, int flags) {
  // Anyone who may write the folder could have put a link here: it is not followed at all.
  // In a folder only its owner writes, a link is followed only when it is its owner's (or the
  // program's, or root's), as the kernel's rule for shared folders does.
  const int follow = OthersMayWriteFolder(path) ? O_NOFOLLOW : 0;
  if (follow == 0) {
    if (int error = ForeignLinkError(path)) {
      errno = error;
      return -1;
    }
  }
  for (int attempt = 0; attempt < SharedOpenAttempts; ++attempt) {
    int descriptor = OpenRegularFile(path, (flags & ~O_CREAT) | follow, 0);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    // An exclusive create never follows a link: a link that leads nowhere makes it EEXIST.
    descriptor = OpenRegularFile(path, flags | O_CREAT | O_EXCL | follow, 0666);
    if (descriptor >= 0) {
      ShareWithTheFolder(descriptor, path);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
    // Another node made it in the meantime (its file is opened next), or a link leads nowhere,
    // which no try can mend.
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
        stat(path.c_str(), &status) != 0) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = ENOENT;
  return -1;
}

int TakeFileLock(int descriptor, struct flock& region, const LockWaitWatch& watch) {
  return WaitForLockInSlices(
      [&](unsigned sliceMs) {
        if (FileSystem.WaitForLock(descriptor, &region, sliceMs) == 0) return 0;
        return errno == EAGAIN || errno == EACCES || errno == EINTR ? EAGAIN : errno;
      },
      FileSystem.MonotonicMs, watch);
}
