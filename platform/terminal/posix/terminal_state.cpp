// The values of the terminal backend's shared state (platform/terminal/posix/terminal_state.h),
// defined apart from the files that use them, so that each of those stands on this one alone.
#include "platform/terminal/posix/terminal_state.h"

namespace terminal_backend_detail {

TerminalState Terminal;

volatile sig_atomic_t PendingSignal = 0;
volatile sig_atomic_t WindowChanged = 0;
volatile sig_atomic_t StopAsked = 0;
volatile sig_atomic_t Continued = 0;
int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t TerminalTaken = 0;

}  // namespace terminal_backend_detail
