// The caller's side of a wait for the shared files' lock: while another node holds it, the
// door still keeps the time limit and the caller's line, tells the caller and the sysop that it
// waits, and gives up after a bound with the files as they were.
#pragma once

#include <string_view>

// Between two tries of the lock: the time limit and the carrier as GetCallerKey keeps them,
// and a one-line note once the wait has lasted a second.
void WatchLockWait(unsigned waitedMs);
// The lock was had: the note, if one is up, is taken away.
void EndLockWatch();
// The lock was not had within the bound: the caller and the sysop are told, and the program
// ends with ETIMEDOUT; nothing has been written.
[[noreturn]] void GiveUpLockWait(std::string_view lockPath);
