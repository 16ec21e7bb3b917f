// Taking the terminal and handing it back: at the start and the end, and around a stop for job
// control. The door holds the keyboard raw, the console non-blocking and the terminal at 80x25;
// handing back puts colours, line wrap, cursor, size and keyboard as the door found them.
#include "platform/terminal/posix/terminal_handover.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/seam/platform.h"
#include "platform/terminal/posix/terminal_console.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/terminal_state.h"

namespace terminal_backend_detail {

namespace {

// How long the way out, or a stop, waits for a console that does not read: neither the
// caller's session nor the BBS waiting for its node may hang on the sysop's screen.
constexpr int ConsoleDrainMs = 500;

}  // namespace

// Notes the terminal's state as the door finds it, to put it back so at the end.
void CaptureTerminal() {
  if (isatty(InputDescriptor) && tcgetattr(InputDescriptor, &Terminal.SavedInput) == 0)
    Terminal.InputRaw = true;
  OpenConsole();
  if (isatty(OutputDescriptor)) ioctl(OutputDescriptor, TIOCGWINSZ, &Terminal.SavedSize);
}

// Tells the renderer how much of the screen the terminal shows. A size of 0 is a terminal
// that does not say; it is drawn on in full.
void TakeTerminalSize() {
  winsize size{};
  if (ioctl(OutputDescriptor, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    Terminal.Renderer.SetTerminalSize(size.ws_col, size.ws_row);
}

namespace {

void TakeKeyboard() {
  if (!Terminal.InputRaw) return;
  termios raw = Terminal.SavedInput;
  // Every key as it is typed, unechoed: Ctrl-C, Ctrl-S and Enter reach the door as keys.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // At once and without a flush: keys the sysop typed while the door started are kept, and a
  // terminal that does not read cannot hold the change up.
  Terminal.KeyboardLive = tcsetattr(InputDescriptor, TCSANOW, &raw) == 0;
}

}  // namespace

// The size the door wants; until the terminal has taken it (and says so with SIGWINCH), or
// should it not take it at all, the picture is drawn within the size it has.
void AskFor80By25() {
  Terminal.SizeAsked = true;
  winsize size{};
  if (!isatty(OutputDescriptor) || ioctl(OutputDescriptor, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_row != ScreenRows || size.ws_col != ScreenColumns) {
    QueueConsole("\x1b[8;25;80t");
    Terminal.Resized = true;
  }
  TakeTerminalSize();
}

void TakeTerminal() {
  if (!Terminal.ConsoleShown) return;
  if (Terminal.SavedOutputFlags >= 0)
    fcntl(OutputDescriptor, F_SETFL, Terminal.SavedOutputFlags | O_NONBLOCK);
  TakeKeyboard();
  // Asked once something is drawn, so that a program that never draws (one fed by a script)
  // leaves the terminal's size alone.
  if (Terminal.SizeAsked) AskFor80By25();
  // Whatever the terminal showed meanwhile, the whole picture is drawn again.
  Terminal.Renderer.Invalidate();
  Terminal.ConsoleBehind = Terminal.Renderer.Drawn();
  FlushConsole();
  PrepareCrashText();
  TerminalTaken = 1;
}

// Colours, line wrap, cursor, size and keyboard as the door found them. The console gets the
// current picture and the way back within ConsoleDrainMs; a console that does not read by
// then gets them later, or not at all.
void HandTerminalBack() {
  if (Terminal.VirtualConsole) ioctl(OutputDescriptor, KIOCSOUND, 0);
  std::int64_t deadline = MonotonicMs() + ConsoleDrainMs;
  DrainConsole(deadline);
  QueueConsole(Terminal.Renderer.Leave(ConsoleScreen()) + SizeRestore());
  DrainConsole(deadline);
  if (Terminal.InputRaw) tcsetattr(InputDescriptor, TCSANOW, &Terminal.SavedInput);
  if (Terminal.SavedOutputFlags >= 0) fcntl(OutputDescriptor, F_SETFL, Terminal.SavedOutputFlags);
  TerminalTaken = 0;
}

void RestoreTerminal() {
  if (!Terminal.Installed || Terminal.Restored) return;
  if (!Terminal.Suspended) HandTerminalBack();
  Terminal.Restored = true;
}

// SIGTSTP: the shell gets its terminal as it gave it, and the door stops until SIGCONT.
void StopForJobControl() {
  HandTerminalBack();
  Terminal.Suspended = true;
  struct sigaction byDefault {};
  struct sigaction own {};
  sigemptyset(&byDefault.sa_mask);
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &byDefault, &own);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &own, nullptr);
  // Continued (or, in a process group that nobody could continue, never stopped).
  Continued = 0;
  Terminal.Suspended = false;
  TakeTerminal();
}

}  // namespace terminal_backend_detail
