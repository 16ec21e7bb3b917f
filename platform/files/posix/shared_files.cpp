// Files as the door meets them on a POSIX system: whole-file reads of regular files, whole-file
// replacement, appends to the shared files and their lock.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string_view>

#include "platform/files/posix/file_calls.h"

namespace {

// The mode bits a file's status keeps for its owner, group and others, set-id and sticky.
constexpr mode_t PermissionBits = 07777;

// No drop file or configuration file comes near this; the cap keeps a huge or endless file
// from taking the memory of the door.
constexpr std::size_t MaxFileBytes = 1024 * 1024;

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

// Flushes a directory, so that a rename in it survives a power cut. File systems that cannot
// flush a directory say EINVAL; the rename itself has happened, so that is no failure.
int FlushFolder(const std::string& folder) {
  int descriptor = FileSystem.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  int error = FileSystem.Fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
  FileSystem.Close(descriptor);
  return error;
}

// Removes the new files that interrupted replacements of target left beside it: regular files
// of its name, a dot and eight characters, older than StrayReplacementSeconds, so that a
// replacement another program is making at this moment keeps its file.
void RemoveStrayReplacements(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string base = std::filesystem::path(target).filename().string();
  const time_t oldest = time(nullptr) - static_cast<time_t>(StrayReplacementSeconds);
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!IsNewFileNameOf(name, base)) continue;
    const std::string stray = (std::filesystem::path(folder) / name).string();
    struct stat status {};
    if (lstat(stray.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_mtime < oldest)
      FileSystem.Unlink(stray.c_str());
  }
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
  int Refused = 0;  // a link on the way that may not be followed: EACCES
};

// One look serves the usual case, the file itself in place; a link is followed to its end.
ReplacedFile FindReplaced(const std::string& path) {
  ReplacedFile replaced;
  replaced.Target = path;
  replaced.Exists = lstat(path.c_str(), &replaced.Old) == 0;
  // Symbolic links are followed, so that a sysop's link from the BBS's folder to the file stays
  // a link, also one whose target the BBS has not made yet; only links of this program's user
  // or root are.
  if (replaced.Exists && S_ISLNK(replaced.Old.st_mode)) {
    const LinkEnd end = FollowLinks(path);
    replaced.Refused = end.Foreign ? EACCES : 0;
    replaced.Target = end.Path;
    replaced.Exists = stat(replaced.Target.c_str(), &replaced.Old) == 0;
  }
  return replaced;
}

// Copies the old file's bytes from an offset to its end after what the new file holds, a piece
// at a time. 0, or the error number.
int CopyOldTail(const std::string& old, std::uint64_t from, int descriptor) {
  int source = OpenRegularFile(old, O_RDONLY, 0);
  if (source < 0) return errno == ENOENT ? 0 : errno;
  int error = 0;
  if (lseek(source, static_cast<off_t>(from), SEEK_SET) < 0) error = errno;
  std::string piece(ReplacementCopyBytes, '\0');
  while (error == 0) {
    ssize_t got = FileSystem.Read(source, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    if (!WriteAll(descriptor, std::string_view(piece.data(), static_cast<std::size_t>(got))))
      error = errno;
  }
  FileSystem.Close(source);
  return error;
}

// ReplaceFile once the file it renames over is found.
int ReplaceFound(const ReplacedFile& replaced, std::string_view content, const Replacement& how) {
  if (replaced.Refused != 0) return replaced.Refused;
  if (replaced.Exists && !S_ISREG(replaced.Old.st_mode)) return NotRegularError(replaced.Old);
  if (replaced.Exists && how.WritableOnly) {
    bool writableByAnyone = (replaced.Old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (!writableByAnyone || faccessat(AT_FDCWD, replaced.Target.c_str(), W_OK, AT_EACCESS) != 0)
      return EACCES;
  }
  RemoveStrayReplacements(replaced.Target);
  std::string fresh;
  int descriptor = -1;
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    fresh = NewFileName(replaced.Target);
    descriptor = FileSystem.Open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return errno;
  if (replaced.Exists) TakeOverStatus(descriptor, replaced.Old);
  bool written = WriteAll(descriptor, content);
  if (written && replaced.Exists && how.KeepOldFrom) {
    if (int error = CopyOldTail(replaced.Target, *how.KeepOldFrom, descriptor)) {
      errno = error;
      written = false;
    }
  }
  bool flushed = written && FileSystem.Fsync(descriptor) == 0;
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

// The lock file opened for reading and writing. A lock file that another user made without
// write permission for this one still serves a shared lock.
int OpenLockFile(const std::string& lockPath, bool exclusive) {
  int descriptor = OpenSharedFile(lockPath, O_RDWR);
  if (descriptor < 0 && errno == EACCES && !exclusive)
    descriptor = OpenSharedFile(lockPath, O_RDONLY);
  return descriptor;
}

}  // namespace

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

std::optional<std::string> ReadSharedFileStart(const std::string& path, std::size_t most) {
  if (int error = ForeignLinkError(path)) {
    errno = error;
    return std::nullopt;
  }
  return ReadFileStart(path, most);
}

int ReplaceFile(const std::string& path, std::string_view content, const Replacement& how) {
  return ReplaceFound(FindReplaced(path), content, how);
}

int WithNewFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                    const LockWaitWatch& watch) {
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
  // Closing the descriptor lets the lock go, also when body ends the program by a throw.
  try {
    body();
  } catch (...) {
    FileSystem.Close(descriptor);
    throw;
  }
  FileSystem.Close(descriptor);
  return 0;
}

SharedAppend AppendToSharedFile(const std::string& path, std::string_view text) {
  SharedAppend result;
  int descriptor = OpenSharedFile(path, O_WRONLY | O_APPEND);
  if (descriptor < 0) {
    result.OpenError = errno;
    return result;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  struct stat before {};
  int locked = -1;
  try {
    locked = TakeFileLock(descriptor, whole, {});
  } catch (...) {
    FileSystem.Close(descriptor);
    throw;
  }
  bool cuttable = locked == 0 && FileSystem.Fstat(descriptor, &before) == 0;
  std::string_view left = text;
  while (!left.empty()) {
    ssize_t written = FileSystem.Write(descriptor, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  result.Whole = left.empty();
  if (cuttable && !left.empty() && left.size() < text.size()) {
    [[maybe_unused]] int cut = FileSystem.Truncate(descriptor, before.st_size);
  }
  FileSystem.Close(descriptor);
  return result;
}
