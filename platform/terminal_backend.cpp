// The terminal backend: the sysop's Linux terminal as the PC's console and keyboard, the
// system clock, the speaker of a virtual console (or the terminal's bell), and the signals.
// The console is written without ever blocking: a terminal that stops reading is caught up
// with the current picture once it reads again. A signal that ends a process ends the door
// through the exit chain; a crash puts the terminal back before the program dies of it; job
// control hands the terminal to the shell and takes it again.
#include "platform/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/handed_line.h"
#include "platform/key_decoder.h"
#include "platform/line_rescue.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/terminal_renderer.h"

namespace {

constexpr int InputDescriptor = STDIN_FILENO;
constexpr int OutputDescriptor = STDOUT_FILENO;
// A lone ESC is told from the start of a key's sequence by this pause after it; a terminal
// sends the bytes of one key together.
constexpr int EscapeTimeoutMs = 100;
// How long a SIGTERM on a handed-over line waits for the line to show a hang-up that came with
// it, and how often it looks.
constexpr int HangUpGraceMs = 500;
constexpr int HangUpSampleMs = 10;
// Keys beyond these stay in the terminal's own buffer until the door reads some.
constexpr std::size_t KeyBufferLimit = 64;
// The PC speaker's timer runs at this rate; a tone is this divided by its frequency.
constexpr unsigned SpeakerClockHertz = 1193180;
// How long the way out, or a stop, waits for a console that does not read: neither the
// caller's session nor the BBS waiting for its node may hang on the sysop's screen.
constexpr int ConsoleDrainMs = 500;

// Signals that end a process by default and that end the door the orderly way, through the
// exit chain, with 128 + the signal's number. The real-time signals join them at install.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals of a crash: the program cannot go on, so only the terminal is put back.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

struct TerminalState {
  bool Installed = false;             // the backend is in place and the terminal was taken over
  bool Restored = false;              // the terminal was put back for good; nothing more is drawn
  bool Suspended = false;             // the terminal is the shell's while the door is stopped
  bool InputRaw = false;              // stdin is a terminal, put in raw mode; SavedInput is its own
  termios SavedInput{};               // stdin's settings as the door found them
  bool KeyboardLive = false;          // stdin is a terminal that still answers
  bool SizeAsked = false;             // the size was seen to at the first drawing
  bool Resized = false;               // the terminal was asked for 80x25 and SavedSize is its own
  winsize SavedSize{};                // the terminal's size as the door found it
  bool VirtualConsole = false;        // stdout is a Linux virtual console with a real speaker
  bool ConsoleLive = false;           // stdout is open and not gone
  int ConsoleDescriptor = -1;         // where the console is written, without blocking
  int SavedOutputFlags = -1;          // stdout's file status flags as found; -1 when untouched
  std::string ConsolePending;         // bytes for the console that it has not taken yet
  bool ConsoleBehind = false;         // the picture changed since the last frame was queued
  bool ConsoleShown = true;           // false: stdin and stdout are the caller's, untouched
  std::int64_t SequenceDeadline = 0;  // when a begun key sequence ends as it stands (monotonic)
  bool SignalActedOn = false;  // ended for a signal once; again would cut the exit chain short
  TerminalRenderer Renderer;   // what the terminal shows (or will, once it has the pending bytes)
  KeyDecoder Keys;             // keys typed and not yet read
};

TerminalState Terminal;

// Written by the signal handlers, read at the poll points.
volatile sig_atomic_t PendingSignal = 0;
volatile sig_atomic_t WindowChanged = 0;
volatile sig_atomic_t StopAsked = 0;
volatile sig_atomic_t Continued = 0;
// The self-pipe: a handler writes a byte so that a poll in progress wakes up.
int SignalPipe[2] = {-1, -1};

// What the crash handler writes to hand the terminal back. A handler may not build text, so it
// is prepared after every frame, in the slot that the handler does not read, and then made the
// one it reads.
struct CrashText {
  char Bytes[128];
  std::size_t Size;
};
CrashText CrashTexts[2];
volatile sig_atomic_t CrashTextSlot = 0;
// The door holds the terminal (raw keyboard, wrap off, non-blocking output) and a crash must
// give it back.
volatile sig_atomic_t TerminalTaken = 0;
// The actions of the crash signals before the door's, reinstated before the program dies.
struct sigaction PreviousCrashActions[NSIG];
// The crash handler's own stack, so that a stack overflow can still put the terminal back.
alignas(16) char CrashStack[64 * 1024];

void WakeWaiter(const char* why) {
  [[maybe_unused]] ssize_t written = write(SignalPipe[1], why, 1);
}

void RecordSignal(int number) {
  int savedErrno = errno;
  if (PendingSignal == 0) PendingSignal = number;
  WakeWaiter("s");
  errno = savedErrno;
}

void RecordWindowChange(int) {
  int savedErrno = errno;
  WindowChanged = 1;
  WakeWaiter("w");
  errno = savedErrno;
}

void RecordStop(int) {
  int savedErrno = errno;
  StopAsked = 1;
  WakeWaiter("z");
  errno = savedErrno;
}

void RecordContinue(int) {
  int savedErrno = errno;
  Continued = 1;
  WakeWaiter("c");
  errno = savedErrno;
}

// Async-signal-safe calls only: the program's own state may be broken.
void PutTerminalBackAndDie(int number, siginfo_t* info, void*) {
  // The caller's line too: its device as found, at its own speed and in its own modes.
  RescueDevices();
  if (TerminalTaken) {
    TerminalTaken = 0;
    // The speaker ioctl and the rest are plain system calls.
    if (Terminal.VirtualConsole) ioctl(OutputDescriptor, KIOCSOUND, 0);
    const CrashText& text = CrashTexts[CrashTextSlot];
    [[maybe_unused]] ssize_t written = write(Terminal.ConsoleDescriptor, text.Bytes, text.Size);
    if (Terminal.InputRaw) tcsetattr(InputDescriptor, TCSANOW, &Terminal.SavedInput);
    if (Terminal.SavedOutputFlags >= 0) fcntl(OutputDescriptor, F_SETFL, Terminal.SavedOutputFlags);
  }
  // With the handler before the door's back in place, a fault of the program's own comes
  // again when this returns and is handled as it would have been (a core dump, a sanitizer's
  // report); a crash signal that was sent is sent again.
  sigaction(number, &PreviousCrashActions[number], nullptr);
  bool fault = number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL;
  if (!fault || info == nullptr || info->si_code <= 0) raise(number);
}

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string SizeRestore() {
  if (!Terminal.Resized) return "";
  return "\x1b[8;" + std::to_string(Terminal.SavedSize.ws_row) + ";" +
         std::to_string(Terminal.SavedSize.ws_col) + "t";
}

void PrepareCrashText() {
  std::string text = Terminal.Renderer.LeaveBelowAll() + SizeRestore();
  int slot = 1 - CrashTextSlot;
  CrashText& prepared = CrashTexts[slot];
  prepared.Size = std::min(text.size(), sizeof prepared.Bytes);
  std::memcpy(prepared.Bytes, text.data(), prepared.Size);
  CrashTextSlot = slot;
}

/*
** The console: the bytes it has not taken wait in ConsolePending, and while any wait, a
** change of the picture only marks the console as behind. Once the terminal has taken them,
** one frame brings it from what it then shows straight to the current picture, so the memory
** held is at most a frame, however long the terminal stalls.
*/
void LoseConsole() {
  // The sysop's terminal is gone; the caller's session goes on without it.
  Terminal.ConsoleLive = false;
  Terminal.ConsolePending.clear();
}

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

/*
** Taking the terminal and handing it back: at start and end, and around a stop.
*/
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

/*
** Waiting: every wait is one poll over the slots below, then the door acts on what woke it.
*/
// The serial lines' descriptors follow the fixed slots.
constexpr int SerialWaitLimit = 8;
enum WaitSlot {
  SignalSlot,
  KeyboardSlot,
  ConsoleSlot,
  LineSlots,
  WaitSlotCount = LineSlots + SerialWaitLimit
};
using WaitSet = std::array<pollfd, WaitSlotCount>;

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

// The descriptors a wait watches: the signal pipe always, the keyboard while it answers and
// has room, the console while bytes wait for it.
WaitSet BuildWaitSet() {
  bool keyboardPolled = Terminal.KeyboardLive && Terminal.Keys.KeysWaiting() < KeyBufferLimit;
  bool consolePolled = Terminal.ConsoleLive && !Terminal.ConsolePending.empty();
  WaitSet watched{};
  watched[SignalSlot] = {SignalPipe[0], POLLIN, 0};
  watched[KeyboardSlot] = {keyboardPolled ? InputDescriptor : -1, POLLIN, 0};
  watched[ConsoleSlot] = {consolePolled ? Terminal.ConsoleDescriptor : -1, POLLOUT, 0};
  return watched;
}

void ActOnWaitSet(const WaitSet& woke) {
  if (woke[SignalSlot].revents != 0) DrainSignalPipe();
  if (woke[KeyboardSlot].revents & POLLIN)
    TakeKeyboardInput();
  else if (woke[KeyboardSlot].revents & (POLLHUP | POLLERR | POLLNVAL))
    Terminal.KeyboardLive = false;
  if (woke[ConsoleSlot].revents & POLLOUT)
    FlushConsole();
  else if (woke[ConsoleSlot].revents & (POLLHUP | POLLERR | POLLNVAL))
    LoseConsole();
}

// Whether the caller's line shows its hang-up within graceMs. The signal of a host that ends
// the door as its caller goes can come before the line reads as gone, so the line is looked at
// a few times before the signal is taken for the host's own end of the door.
bool LineGoesWithin(int graceMs) {
  std::int64_t deadline = MonotonicMs() + graceMs;
  while (!SerialLineHungUp()) {
    if (MonotonicMs() >= deadline) return false;
    poll(nullptr, 0, HangUpSampleMs);
  }
  return true;
}

void ActOnSignals() {
  // A hang-up of the caller's line that is also the door's controlling terminal is the
  // carrier lost, which the door notices and logs; the SIGHUP that came with it is no end.
  if (PendingSignal == SIGHUP && SerialLineHungUp()) PendingSignal = 0;
  // A host that hands the door its caller sends SIGHUP when the caller hangs up, and may keep
  // the line open: the carrier is lost, and the door ends the way it does for that.
  if (PendingSignal == SIGHUP && HangUpHandedLines()) PendingSignal = 0;
  // Some hosts send SIGTERM as soon as they see their caller go (socat does, as it ends): with
  // the handed-over line gone, that is the lost carrier too.
  if (PendingSignal == SIGTERM && HandedLineOpen() && LineGoesWithin(HangUpGraceMs))
    PendingSignal = 0;
  if (PendingSignal != 0 && !Terminal.SignalActedOn) {
    Terminal.SignalActedOn = true;
    EndProgram(128 + PendingSignal);
  }
  if (Terminal.Restored) return;
  if (StopAsked) {
    StopAsked = 0;
    StopForJobControl();
  }
  if (Continued) {
    // Continued after a stop the door did not see (SIGSTOP): the shell may have set the
    // terminal its own way meanwhile.
    Continued = 0;
    TakeTerminal();
  }
  if (WindowChanged) {
    WindowChanged = 0;
    // The terminal may have cut or reflowed the picture; draw it whole again.
    Terminal.Renderer.Invalidate();
    TakeTerminalSize();
    Terminal.ConsoleBehind = Terminal.Renderer.Drawn();
    FlushConsole();
    PrepareCrashText();
  }
}

// Waits at most timeoutMs (-1: until something happens) for a key's bytes, the console's
// room or a signal.
void Wait(int timeoutMs) {
  if (Terminal.Keys.AwaitingMore()) {
    int left =
        static_cast<int>(std::max<std::int64_t>(0, Terminal.SequenceDeadline - MonotonicMs()));
    timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
  }
  if (Terminal.ConsoleBehind) {
    // The caller's line goes before the sysop's picture. An interrupt that this delivers (a key
    // taken into the receive ring) ends the wait at once, as it would end a halt.
    std::uint64_t interrupts = DeliveredInterrupts();
    ServiceSerialLines();
    if (DeliveredInterrupts() != interrupts) timeoutMs = 0;
    FlushConsole();
  }
  WaitSet watched = BuildWaitSet();
  int lines = AddSerialWaits(&watched[LineSlots], SerialWaitLimit, &timeoutMs);
  if (poll(watched.data(), static_cast<nfds_t>(LineSlots + lines), timeoutMs) > 0)
    ActOnWaitSet(watched);
  ServiceSerialLines();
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

void TerminalPresentConsole(const ScreenModel&) {
  if (Terminal.Restored) return;
  if (!Terminal.SizeAsked) AskFor80By25();
  // The picture is drawn at the next wait, once for all the texts sent since the last one: a
  // board of many texts costs one difference and one write, and the caller's line goes first.
  Terminal.ConsoleBehind = true;
}

bool TerminalKeyWaiting() {
  Wait(0);
  return Terminal.Keys.KeyWaiting();
}

std::uint8_t TerminalReadKey() {
  while (!Terminal.Keys.KeyWaiting()) Wait(-1);
  return Terminal.Keys.ReadKey();
}

bool TerminalKeyboardAnswers() {
  return Terminal.KeyboardLive;
}

// Waits for the descriptor to be ready for the events, or for a signal, which is acted on.
// False when the wait itself fails.
bool WaitForDescriptor(int descriptor, short events) {
  FlushConsole();
  pollfd watched[2] = {{SignalPipe[0], POLLIN, 0}, {descriptor, events, 0}};
  if (poll(watched, 2, -1) < 0 && errno != EINTR) return false;
  if (watched[0].revents != 0) DrainSignalPipe();
  ActOnSignals();
  return true;
}

int TerminalReadInputByte() {
  // One byte at a time, so that nothing past the line wanted is taken from a pipe that the next
  // program of a script reads on.
  for (;;) {
    unsigned char byte = 0;
    ssize_t count = read(InputDescriptor, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForDescriptor(InputDescriptor, POLLIN)) return -1;
      continue;
    }
    return -1;
  }
}

bool TerminalWriteStandardOutput(std::string_view text) {
  // A transcript is a stream that a log keeps whole: unlike the console's picture it waits for
  // a slow reader, and only a signal ends the wait.
  while (!text.empty()) {
    ssize_t written = write(OutputDescriptor, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForDescriptor(OutputDescriptor, POLLOUT)) return false;
    } else {
      if (written == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

void TerminalSoundOn(unsigned hertz) {
  // The tone sounds with the picture it belongs to.
  FlushConsole();
  if (Terminal.VirtualConsole) {
    ioctl(OutputDescriptor, KIOCSOUND, hertz > 0 ? SpeakerClockHertz / hertz : 0);
  } else if (hertz > 0 && Terminal.ConsolePending.empty()) {
    // A bell for a console that is behind is dropped: it would only ring late.
    QueueConsole("\a");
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
  // At the latest the moment the clock's minute turns: between minute changes a waiting door
  // has nothing to do but wait for a key or a byte, which wake it anyway. Time zones lie whole
  // minutes apart, so the local minute turns with the system clock's.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int intoMinute =
      static_cast<int>(now.tv_sec % 60) * 1000 + static_cast<int>(now.tv_nsec / 1000000);
  // An interrupt since the last halt (the key wait services the lines) may have brought what
  // the program looked for just before: the halt then only services the lines.
  bool woken = Terminal.Keys.KeyWaiting() || InterruptedSinceHalt();
  Wait(woken ? 0 : std::max(1, 60000 - intoMinute));
  EndHalt();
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

void InstallCrashStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t own{};
  own.ss_sp = CrashStack;
  own.ss_size = sizeof CrashStack;
  sigaltstack(&own, nullptr);
}

// SIGHUP, SIGINT and SIGTERM always end the door the orderly way. Any other ending signal is
// taken only while it still has its default action: one that the door's starter ignores, or
// that a runtime already handles (a profiler's SIGPROF), is left as it is.
void TakeEndingSignal(int number, const struct sigaction& action) {
  struct sigaction current {};
  bool always = number == SIGHUP || number == SIGINT || number == SIGTERM;
  if (!always && (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL))
    return;
  sigaction(number, &action, nullptr);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = RecordSignal;
  for (int number : EndingSignals) TakeEndingSignal(number, action);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) TakeEndingSignal(number, action);
  action.sa_handler = RecordWindowChange;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = RecordStop;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = RecordContinue;
  sigaction(SIGCONT, &action, nullptr);
  // A sysop's terminal that went away must not take the caller's session with it.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

// Once only: the actions saved are those before the door's.
void InstallCrashHandlers() {
  InstallCrashStack();
  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_sigaction = PutTerminalBackAndDie;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int number : CrashSignals) sigaction(number, &crash, &PreviousCrashActions[number]);
}

[[noreturn]] void RestoreAndAbort() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void InstallTerminalPlatform(LineOpener openLine, ConsolePlace console) {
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
  ops.OpenLine = openLine;
  ops.KeyboardAnswers = TerminalKeyboardAnswers;
  ops.ReadInputByte = TerminalReadInputByte;
  ops.WriteStandardOutput = TerminalWriteStandardOutput;
  InstallPlatform(ops);

  bool firstInstall = !Terminal.Installed;
  Terminal = TerminalState{};
  OpenSignalPipe();
  if (firstInstall) InstallCrashHandlers();
  InstallSignalHandlers();
  Terminal.ConsoleShown = console == ConsolePlace::Terminal;
  if (Terminal.ConsoleShown) {
    CaptureTerminal();
    Terminal.VirtualConsole = ioctl(OutputDescriptor, KIOCSOUND, 0) == 0;
    TakeTerminal();
  } else {
    // Some hosts show the door's standard error to the caller as well.
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      dup2(nowhere, STDERR_FILENO);
      close(nowhere);
    }
  }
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
