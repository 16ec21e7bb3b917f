// The other node that holds the lock: a child process blocked on a pipe while it holds it.
#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

LockHolder::LockHolder(const std::string& path) {
  int ready[2];
  int release[2];
  // Closed on exec: a program that the test starts meanwhile must not keep the lock held.
  EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(release, O_CLOEXEC), 0);
  std::fflush(nullptr);
  holder_ = fork();
  if (holder_ == 0) {
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0666);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    fcntl(descriptor, F_SETLK, &region);
    [[maybe_unused]] ssize_t told = write(ready[1], "r", 1);
    char ignored;
    close(release[1]);
    [[maybe_unused]] ssize_t got = read(release[0], &ignored, 1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char ignored;
  EXPECT_EQ(read(ready[0], &ignored, 1), 1);
  close(ready[0]);
}

LockHolder::~LockHolder() {
  Release();
}

void LockHolder::Release() {
  if (holder_ < 0) return;
  close(release_);
  int status = 0;
  waitpid(holder_, &status, 0);
  holder_ = -1;
}
