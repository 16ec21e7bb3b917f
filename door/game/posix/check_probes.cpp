// The check's questions to a POSIX system: access() for leave to write, and one try of the
// record lock that the nodes take, on a lock file that is never created here.
#include "door/game/check_probes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/posix/file_calls.h"

int FileOpenError(const std::string& path) {
  const int descriptor = OpenRegularFile(path, O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  FileSystem.Close(descriptor);
  return 0;
}

int FolderWritable(const std::string& folder) {
  return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int FileWritableInPlace(const std::string& path) {
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int LockFree(const std::string& path) {
  const int descriptor = OpenRegularFile(path, O_RDWR | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  int error = 0;
  if (FileSystem.WaitForLock(descriptor, &region, 0) != 0) error = errno == EACCES ? EAGAIN : errno;
  // Closing the descriptor lets the lock go.
  FileSystem.Close(descriptor);
  return error;
}
