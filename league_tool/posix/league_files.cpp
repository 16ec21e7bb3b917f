// The league program's own file operations on a POSIX system, through the platform's table of
// system calls so that a test can break them as it breaks the door's.
#include "league_tool/league_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/posix/file_calls.h"

NewFile MakeNewFile(const std::string& path, std::string_view content, bool ownerOnly) {
  NewFile result;
  const mode_t mode = ownerOnly ? 0600 : 0644;
  int descriptor = OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL, mode);
  if (descriptor < 0) {
    result.MakeError = errno;
    return result;
  }
  // An empty file is a flag, whose being there is all it tells: nothing to flush.
  bool written =
      (!ownerOnly || FileSystem.Fchmod(descriptor, mode) == 0) &&
      (content.empty() || (WriteAll(descriptor, content) && FileSystem.Fsync(descriptor) == 0));
  int error = errno;
  FileSystem.Close(descriptor);
  if (!written) {
    FileSystem.Unlink(path.c_str());
    result.WriteError = error;
  }
  return result;
}

int AppendToFile(const std::string& path, std::string_view text) {
  int descriptor = OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (descriptor < 0) return errno;
  int error = 0;
  if (!WriteAll(descriptor, text) || FileSystem.Fsync(descriptor) != 0) error = errno;
  if (FileSystem.Close(descriptor) != 0 && error == 0) error = errno;
  return error;
}

int ReadableByOwnerOnly(const std::string& path, bool& ownerOnly) {
  ownerOnly = false;
  int descriptor = OpenRegularFile(path, O_RDONLY, 0);
  if (descriptor < 0) return errno;
  struct stat status {};
  ownerOnly = FileSystem.Fstat(descriptor, &status) == 0 && (status.st_mode & 077) == 0;
  FileSystem.Close(descriptor);
  return 0;
}

int MoveFile(const std::string& from, const std::string& to) {
  return FileSystem.Rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) {
  FileSystem.Unlink(path.c_str());
}
