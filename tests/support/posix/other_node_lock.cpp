// Another node's try at a lock on Linux: a child process, since a record lock of this process
// would never refuse this process.
#include "tests/support/other_node_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool AnotherNodeCouldLock(const std::string& path, bool exclusive) {
  pid_t child = fork();
  if (child == 0) {
    int descriptor = open(path.c_str(), O_RDWR);
    struct flock region {};
    region.l_type = exclusive ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    _exit(descriptor >= 0 && fcntl(descriptor, F_SETLK, &region) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
