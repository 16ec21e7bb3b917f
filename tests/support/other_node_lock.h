// Another node's try at a lock file's lock, as a test asks it: the system's own lock call from
// outside this program's locks (another process on Linux, whose record locks are the process's;
// another handle on Windows, whose locks are the handle's).
#pragma once

#include <string>

// Whether another node could take the lock of the file at path now, without waiting.
bool AnotherNodeCouldLock(const std::string& path, bool exclusive);
