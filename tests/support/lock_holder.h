// Another node that holds the standings' lock: a process of its own that takes the exclusive
// record lock of a lock file, and lets it go when the holder is released or destroyed.
#pragma once

#include <sys/types.h>

#include <string>

class LockHolder {
 public:
  // Returns once the other process holds the lock of the file (created when it is missing).
  explicit LockHolder(const std::string& path = "tolvex.lck");
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Lets the lock go and waits for the other process to end.
  void Release();

 private:
  pid_t holder_ = -1;
  int release_ = -1;  // the writing end of the pipe whose close lets the lock go
};
