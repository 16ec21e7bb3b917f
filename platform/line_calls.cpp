// The real system calls of the line backends.
#include "platform/line_calls.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr LineSystemCalls RealLineSystem = {read, write, recv, send};

}  // namespace

LineSystemCalls LineSystem = RealLineSystem;

void RestoreLineSystem() {
  LineSystem = RealLineSystem;
}
