// Taking the terminal and handing it back, private to the platform.
#pragma once

namespace terminal_backend_detail {

// Notes the terminal's state as the door finds it, to put it back so at the end.
void CaptureTerminal();
// Tells the renderer how much of the screen the terminal shows.
void TakeTerminalSize();
// Asks the terminal for 80x25, once something is drawn.
void AskFor80By25();
// Raw keyboard, non-blocking console, and the whole picture drawn again.
void TakeTerminal();
// The terminal as the door found it, within a short wait for a console that does not read.
void HandTerminalBack();
// For good, on every way out; once.
void RestoreTerminal();
// SIGTSTP: the shell gets its terminal as it gave it, and the door stops until SIGCONT.
void StopForJobControl();

}  // namespace terminal_backend_detail
