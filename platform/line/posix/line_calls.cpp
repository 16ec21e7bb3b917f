// The real system calls of the line backends.
#include "platform/line/posix/line_calls.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Keeps an unchanging table of the system's calls to reset LineSystem from, and judges results by
// errno.
constexpr LineSystemCalls RealLineSystem = {read, write, recv, send};

}  // namespace

LineSystemCalls LineSystem = RealLineSystem;

void RestoreLineSystem() {
  LineSystem = RealLineSystem;
}

bool TemporaryLineError() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool ReadFoundFarSide(ssize_t count) {
  // EINTR is left out, though temporary above: an interrupted read tells nothing about the far
  // side.
  return count > 0 || (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}
