// Console output and back-pressure: the sysop's terminal is written without ever blocking.
// The bytes it has not taken wait in ConsolePending, and while any wait, a change of the
// picture only marks the console as behind. Once the terminal has taken them, one frame brings
// it from what it then shows straight to the current picture, so the memory held is at most a
// frame, however long the terminal stalls.
#include "platform/terminal/posix/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/seam/platform.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/terminal_state.h"
#include "platform/terminal/terminal_backend.h"

namespace terminal_backend_detail {

// The console is written through a descriptor of stdout's own, opened anew without blocking:
// the flag then stays with the door, and the shell or host that shares stdout never sees it,
// even if the door is killed. Where stdout cannot be opened anew (a socket), stdout itself is
// made non-blocking until the way out; a file is written as it is, since it never blocks and
// opened anew it would lose its position.
void OpenConsole() {
  struct stat found {};
  Terminal.ConsoleLive = fstat(OutputDescriptor, &found) == 0;
  Terminal.ConsoleDescriptor = OutputDescriptor;
  if (!Terminal.ConsoleLive || S_ISREG(found.st_mode)) return;
  int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    Terminal.ConsoleDescriptor = own;
    return;
  }
  int flags = fcntl(OutputDescriptor, F_GETFL);
  if (flags >= 0 && fcntl(OutputDescriptor, F_SETFL, flags | O_NONBLOCK) == 0)
    Terminal.SavedOutputFlags = flags;
}

void LoseConsole() {
  // The sysop's terminal is gone; the caller's session goes on without it.
  Terminal.ConsoleLive = false;
  Terminal.ConsolePending.clear();
}

namespace {

void WritePending() {
  std::string& pending = Terminal.ConsolePending;
  std::size_t done = 0;
  while (Terminal.ConsoleLive && done < pending.size()) {
    ssize_t written =
        write(Terminal.ConsoleDescriptor, pending.data() + done, pending.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // Full, or a signal came: the rest goes at a poll point, which acts on the signal first.
      break;
    } else {
      LoseConsole();
    }
  }
  if (Terminal.ConsoleLive) pending.erase(0, done);
}

}  // namespace

// Writes what the console takes now; once nothing waits, the current picture follows.
void FlushConsole() {
  WritePending();
  if (!Terminal.ConsoleLive || !Terminal.ConsolePending.empty() || !Terminal.ConsoleBehind) return;
  Terminal.ConsoleBehind = false;
  Terminal.ConsolePending = Terminal.Renderer.Present(ConsoleScreen());
  PrepareCrashText();
  WritePending();
}

void QueueConsole(std::string_view bytes) {
  if (!Terminal.ConsoleLive) return;
  Terminal.ConsolePending.append(bytes);
  WritePending();
}

// Waits, until the deadline at the latest, for the console to take the current picture.
void DrainConsole(std::int64_t deadline) {
  FlushConsole();
  while (Terminal.ConsoleLive && !Terminal.ConsolePending.empty()) {
    std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return;
    pollfd out{Terminal.ConsoleDescriptor, POLLOUT, 0};
    int ready = poll(&out, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (out.revents & POLLOUT)
      FlushConsole();
    else
      LoseConsole();
  }
}

}  // namespace terminal_backend_detail

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}
