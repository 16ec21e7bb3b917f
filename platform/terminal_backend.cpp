// The terminal backend: the sysop's Linux terminal as the PC's console and keyboard, the
// system clock, the speaker of a virtual console (or the terminal's bell), and the signals that
// end the program through the exit chain, so that the terminal is always put back.
#include "platform/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/terminal_renderer.h"

namespace {

constexpr int InputDescriptor = STDIN_FILENO;
constexpr int OutputDescriptor = STDOUT_FILENO;
// A lone ESC is told from the start of a key's sequence by this pause after it; a terminal
// sends the bytes of one key together.
constexpr int EscapeTimeoutMs = 100;
// Keys beyond these stay in the terminal's own buffer until the door reads some.
constexpr std::size_t KeyBufferLimit = 64;
// The PC speaker's timer runs at this rate; a tone is this divided by its frequency.
constexpr unsigned SpeakerClockHertz = 1193180;

struct TerminalState {
  bool Installed = false;             // the backend is in place and the terminal was taken over
  bool Restored = false;              // the terminal was put back; nothing more is drawn
  bool InputRaw = false;              // stdin was put in raw mode and SavedInput holds its settings
  termios SavedInput{};               // stdin's settings as the door found them
  bool KeyboardLive = false;          // stdin is a terminal that still answers
  bool Resized = false;               // the terminal was asked for 80x25 and SavedSize is its own
  winsize SavedSize{};                // the terminal's size as the door found it
  bool VirtualConsole = false;        // stdout is a Linux virtual console with a real speaker
  std::int64_t SequenceDeadline = 0;  // when a begun key sequence ends as it stands (monotonic)
  bool SignalActedOn = false;  // ended for a signal once; again would cut the exit chain short
  TerminalRenderer Renderer;   // what the terminal shows of the console
  KeyDecoder Keys;             // keys typed and not yet read
};

TerminalState Terminal;

// Written by the signal handlers, read at the poll points.
volatile sig_atomic_t PendingSignal = 0;
volatile sig_atomic_t WindowChanged = 0;
// The self-pipe: a handler writes a byte so that a poll in progress wakes up.
int SignalPipe[2] = {-1, -1};

void RecordSignal(int number) {
  int savedErrno = errno;
  if (PendingSignal == 0) PendingSignal = number;
  [[maybe_unused]] ssize_t written = write(SignalPipe[1], "s", 1);
  errno = savedErrno;
}

void RecordWindowChange(int) {
  int savedErrno = errno;
  WindowChanged = 1;
  [[maybe_unused]] ssize_t written = write(SignalPipe[1], "w", 1);
  errno = savedErrno;
}

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(OutputDescriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{OutputDescriptor, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return;
    } else {
      // The sysop's terminal is gone; the caller's session goes on without it.
      return;
    }
  }
}

void RestoreTerminal() {
  if (!Terminal.Installed || Terminal.Restored) return;
  Terminal.Restored = true;
  if (Terminal.VirtualConsole) ioctl(OutputDescriptor, KIOCSOUND, 0);
  std::string out = Terminal.Renderer.Leave(ConsoleScreen());
  if (Terminal.Resized) {
    out += "\x1b[8;" + std::to_string(Terminal.SavedSize.ws_row) + ";" +
           std::to_string(Terminal.SavedSize.ws_col) + "t";
  }
  WriteOut(out);
  if (Terminal.InputRaw) tcsetattr(InputDescriptor, TCSAFLUSH, &Terminal.SavedInput);
}

/*
** Waiting: every wait is one poll on the keyboard (while it answers) and the signal pipe.
*/
void TakeKeyboardInput() {
  char buffer[256];
  ssize_t count = read(InputDescriptor, buffer, sizeof buffer);
  if (count > 0) {
    Terminal.Keys.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    Terminal.SequenceDeadline = Terminal.Keys.AwaitingMore() ? MonotonicMs() + EscapeTimeoutMs : 0;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of file or EIO: the terminal hung up. It is not polled again, so that a dead
    // descriptor neither spins the waits nor reads as a stream of keys.
    Terminal.KeyboardLive = false;
  }
}

void DrainSignalPipe() {
  char buffer[64];
  while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
  }
}

// Tells the renderer how much of the screen the terminal shows. A size of 0 is a terminal
// that does not say; it is drawn on in full.
void TakeTerminalSize() {
  winsize size{};
  if (ioctl(OutputDescriptor, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    Terminal.Renderer.SetTerminalSize(size.ws_col, size.ws_row);
}

void ActOnSignals() {
  if (WindowChanged) {
    WindowChanged = 0;
    // The terminal may have cut or reflowed the picture; draw it whole again.
    Terminal.Renderer.Invalidate();
    TakeTerminalSize();
    if (Terminal.Renderer.Drawn() && !Terminal.Restored)
      WriteOut(Terminal.Renderer.Present(ConsoleScreen()));
  }
  if (PendingSignal != 0 && !Terminal.SignalActedOn) {
    Terminal.SignalActedOn = true;
    EndProgram(128 + PendingSignal);
  }
}

// Waits at most timeoutMs (-1: until something happens) for a key's bytes or a signal.
void Wait(int timeoutMs) {
  if (Terminal.Keys.AwaitingMore()) {
    int left =
        static_cast<int>(std::max<std::int64_t>(0, Terminal.SequenceDeadline - MonotonicMs()));
    timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
  }
  bool keyboardPolled = Terminal.KeyboardLive && Terminal.Keys.KeysWaiting() < KeyBufferLimit;
  pollfd watched[2] = {
      {SignalPipe[0], POLLIN, 0},
      {keyboardPolled ? InputDescriptor : -1, POLLIN, 0},
  };
  int ready = poll(watched, 2, timeoutMs);
  if (ready > 0) {
    if (watched[0].revents != 0) DrainSignalPipe();
    if (watched[1].revents & POLLIN)
      TakeKeyboardInput();
    else if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL))
      Terminal.KeyboardLive = false;
  }
  if (Terminal.Keys.AwaitingMore() && MonotonicMs() >= Terminal.SequenceDeadline)
    Terminal.Keys.Timeout();
  ActOnSignals();
}

/*
** The backend's operations.
*/
void TerminalConsoleOutput(std::string_view) {
  // The screen model above takes the stream; the terminal is drawn from the model.
}

void TerminalPresentConsole(const ScreenModel& screen) {
  if (Terminal.Restored) return;
  std::string out = Terminal.Renderer.Present(screen);
  if (!out.empty()) WriteOut(out);
}

bool TerminalKeyWaiting() {
  Wait(0);
  return Terminal.Keys.KeyWaiting();
}

std::uint8_t TerminalReadKey() {
  while (!Terminal.Keys.KeyWaiting()) Wait(-1);
  return Terminal.Keys.ReadKey();
}

void TerminalSoundOn(unsigned hertz) {
  if (Terminal.VirtualConsole) {
    ioctl(OutputDescriptor, KIOCSOUND, hertz > 0 ? SpeakerClockHertz / hertz : 0);
  } else if (hertz > 0) {
    WriteOut("\a");
  }
}

void TerminalSoundOff() {
  if (Terminal.VirtualConsole) ioctl(OutputDescriptor, KIOCSOUND, 0);
}

tm LocalNow(long* nanoseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  if (nanoseconds != nullptr) *nanoseconds = now.tv_nsec;
  return local;
}

TimeOfDay TerminalReadTimeOfDay() {
  long nanoseconds = 0;
  tm local = LocalNow(&nanoseconds);
  TimeOfDay time;
  time.Hour = local.tm_hour;
  time.Minute = local.tm_min;
  time.Second = std::min(local.tm_sec, 59);  // a leap second reads as the one before it
  time.Hundredths = static_cast<int>(nanoseconds / 10000000);
  return time;
}

CalendarDate TerminalReadDate() {
  tm local = LocalNow(nullptr);
  CalendarDate date;
  date.Year = local.tm_year + 1900;
  date.Month = local.tm_mon + 1;
  date.Day = local.tm_mday;
  return date;
}

void TerminalDelay(unsigned milliseconds) {
  std::int64_t deadline = MonotonicMs() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = deadline - MonotonicMs()) {
    Wait(static_cast<int>(left));
  }
  ActOnSignals();
}

void TerminalHalt() {
  // At the latest the next whole second of the clock, so that the turn of a minute is seen
  // within a second of it.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int untilNextSecond = 1000 - static_cast<int>(now.tv_nsec / 1000000);
  Wait(Terminal.Keys.KeyWaiting() ? 0 : std::max(1, untilNextSecond));
}

/*
** Taking the terminal over.
*/
void OpenSignalPipe() {
  if (SignalPipe[0] >= 0) return;
  if (pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    SignalPipe[0] = SignalPipe[1] = -1;
  }
}

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = RecordSignal;
  for (int number : {SIGHUP, SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
  action.sa_handler = RecordWindowChange;
  sigaction(SIGWINCH, &action, nullptr);
  // A sysop's terminal that went away must not take the caller's session with it.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

void TakeKeyboard() {
  if (!isatty(InputDescriptor) || tcgetattr(InputDescriptor, &Terminal.SavedInput) != 0) return;
  termios raw = Terminal.SavedInput;
  // Every key as it is typed, unechoed: Ctrl-C, Ctrl-S and Enter reach the door as keys.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(InputDescriptor, TCSAFLUSH, &raw) != 0) return;
  Terminal.InputRaw = true;
  Terminal.KeyboardLive = true;
}

void AskFor80By25() {
  if (!isatty(OutputDescriptor) || ioctl(OutputDescriptor, TIOCGWINSZ, &Terminal.SavedSize) != 0)
    return;
  if (Terminal.SavedSize.ws_row == ScreenRows && Terminal.SavedSize.ws_col == ScreenColumns) return;
  WriteOut("\x1b[8;25;80t");
  Terminal.Resized = true;
  // Until the terminal has taken the new size (and says so with SIGWINCH), or should it not
  // take it at all, the picture is drawn within the size it has.
  TakeTerminalSize();
}

[[noreturn]] void RestoreAndAbort() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void InstallTerminalPlatform() {
  PlatformOps ops{};
  ops.ConsoleOutput = TerminalConsoleOutput;
  ops.PresentConsole = TerminalPresentConsole;
  ops.KeyWaiting = TerminalKeyWaiting;
  ops.ReadKey = TerminalReadKey;
  ops.SoundOn = TerminalSoundOn;
  ops.SoundOff = TerminalSoundOff;
  ops.ReadTimeOfDay = TerminalReadTimeOfDay;
  ops.ReadDate = TerminalReadDate;
  ops.Delay = TerminalDelay;
  ops.Halt = TerminalHalt;
  InstallPlatform(ops);

  bool firstInstall = !Terminal.Installed;
  Terminal = TerminalState{};
  OpenSignalPipe();
  InstallSignalHandlers();
  TakeKeyboard();
  AskFor80By25();
  Terminal.VirtualConsole = ioctl(OutputDescriptor, KIOCSOUND, 0) == 0;
  Terminal.Installed = true;

  // The bottom of the exit chain: it runs last and reinstates nothing. Should the chain be
  // cut short, or the program leave by exit() or a stray exception, the terminal is still put
  // back.
  SetExitHandler(RestoreTerminal);
  if (firstInstall) {
    std::atexit(RestoreTerminal);
    std::set_terminate(RestoreAndAbort);
  }
}
