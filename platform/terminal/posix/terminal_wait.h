// The wait of the terminal backend, private to the platform; its contract is written at the
// top of platform/terminal/posix/terminal_wait.cpp.
#pragma once

namespace terminal_backend_detail {

// Waits at most timeoutMs (-1: until something happens) for a key's bytes, the console's
// room, a serial line or a signal; then services the lines and acts on the signals.
void Wait(int timeoutMs);
// Acts on the signals noted since the last look; may end the program.
void ActOnSignals();
// Waits for the descriptor to be ready for the events, or for a signal, which is acted on.
// False when the wait itself fails.
bool WaitForDescriptor(int descriptor, short events);

}  // namespace terminal_backend_detail
