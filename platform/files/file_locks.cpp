// WithFileLock's portable part: the locks this program holds, so that a nested call on a lock
// already held runs under it. Taking a lock that is not held is the system's files backend's
// (WithNewFileLock).
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace {

// The lock files whose locks this program holds in WithFileLock, outermost first.
struct LockHeld {
  std::string Path;
  bool Exclusive = false;
};
std::vector<LockHeld> HeldLocks;

// Whether two paths (UTF-8 on every system) name one file, without opening either: on Linux an
// open and close of the held lock file would let its lock go.
bool SameFile(const std::string& path, const std::string& other) {
  auto pathOf = [](const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  };
  std::error_code error;
  return path == other || std::filesystem::equivalent(pathOf(path), pathOf(other), error);
}

// The lock held on the file of path, or nothing.
const LockHeld* HeldLockOf(const std::string& path) {
  for (const LockHeld& held : HeldLocks) {
    if (SameFile(path, held.Path)) return &held;
  }
  return nullptr;
}

}  // namespace

int WithFileLock(const std::string& lockPath, bool exclusive, const std::function<void()>& body,
                 const LockWaitWatch& watch) {
  // A nested call on the lock already held runs under it. Opening the file again would be
  // wrong on both systems: a POSIX record lock belongs to the process and the file, so closing
  // the second descriptor would let the outer lock go unnoticed, and on Windows the second
  // handle would wait for the first. An exclusive lock inside a shared one is refused: the
  // upgrade would have to wait for the other readers, any of which may wait for us.
  if (const LockHeld* held = HeldLockOf(lockPath)) {
    if (exclusive && !held->Exclusive) return EDEADLK;
    body();
    return 0;
  }
  return WithNewFileLock(
      lockPath, exclusive,
      [&] {
        HeldLocks.push_back({lockPath, exclusive});
        try {
          body();
        } catch (...) {
          HeldLocks.pop_back();
          throw;
        }
        HeldLocks.pop_back();
      },
      watch);
}
