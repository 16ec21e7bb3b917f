// The system calls under the line backends (the tty of a COM port, the descriptors and sockets
// a BBS hands over), in one table as the files have theirs, so that a test can make the Nth
// read or write of the line fail (EIO, EINTR, a short write) without touching the code above.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct LineSystemCalls {
  ssize_t (*Read)(int descriptor, void* buffer, size_t size);
  ssize_t (*Write)(int descriptor, const void* buffer, size_t size);
  // recv and send, for a socket: flags as the system takes them.
  ssize_t (*Receive)(int descriptor, void* buffer, size_t size, int flags);
  ssize_t (*Send)(int descriptor, const void* buffer, size_t size, int flags);
};

// The table in use; tests replace entries and put the real ones back with RestoreLineSystem.
extern LineSystemCalls LineSystem;
void RestoreLineSystem();

// Whether the errno of a failed call means only "not now" (nothing to read, no room, or a
// signal came). Any other error on a line is the device failing or its far side gone.
bool TemporaryLineError();
// Whether a read that returned count found the far side there: bytes, or none yet (EAGAIN). A
// far side that went reads as end of file or an error, so a backend whose status would only
// look for a hang-up needs no other look after such a read.
bool ReadFoundFarSide(ssize_t count);
