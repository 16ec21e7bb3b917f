// The terminal backend's console output and back-pressure, private to the platform.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal_backend_detail {

// Finds where the console is written (stdout's own non-blocking descriptor where it can).
void OpenConsole();
// The sysop's terminal is gone; the caller's session goes on without it.
void LoseConsole();
// Writes what the console takes now; once nothing waits, the current picture follows.
void FlushConsole();
// Bytes for the console after whatever still waits for it.
void QueueConsole(std::string_view bytes);
// Waits, until the deadline at the latest (monotonic milliseconds), for the console to take the
// current picture.
void DrainConsole(std::int64_t deadline);

}  // namespace terminal_backend_detail
