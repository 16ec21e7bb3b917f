// Signals and crash handling of the terminal backend, private to the platform: the handlers
// that note a signal for the wait, the self-pipe that wakes it, and the crash handler with the
// text it writes to hand the terminal back.
#pragma once

namespace terminal_backend_detail {

// Prepares what the crash handler writes from the picture the terminal has been sent; called
// after every frame. A handler may not build text, so it only switches to the prepared slot.
void PrepareCrashText();
// Empties the self-pipe after it woke a poll.
void DrainSignalPipe();
void OpenSignalPipe();
// The ending signals, job control, SIGWINCH, and SIGPIPE ignored; at every install.
void InstallSignalHandlers();
// Once only: the actions saved are those before the door's.
void InstallCrashHandlers();

}  // namespace terminal_backend_detail
