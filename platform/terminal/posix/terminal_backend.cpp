// The terminal backend's table of operations: the sysop's Linux terminal as the PC's console
// and keyboard, the system clock, and the speaker of a virtual console (or the terminal's
// bell), installed with the signal handlers and the terminal taken over. The jobs under the
// operations have their own files: the signals and crashes (terminal_signals), the console's
// output and back-pressure (terminal_console), taking and handing back the terminal
// (terminal_handover) and the wait (terminal_wait); terminal_state.h holds what they share.
#include "platform/terminal/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line/tty_line.h"
#include "platform/machine/machine.h"
#include "platform/seam/platform.h"
#include "platform/terminal/held_port_report.h"
#include "platform/terminal/posix/terminal_console.h"
#include "platform/terminal/posix/terminal_handover.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/terminal_state.h"
#include "platform/terminal/posix/terminal_wait.h"

namespace {

using namespace terminal_backend_detail;

// The PC speaker's timer runs at this rate; a tone is this divided by its frequency.
constexpr unsigned SpeakerClockHertz = 1193180;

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

int TerminalConsoleRows() {
  // The size is looked at once something is drawn; a console asked before that is about to be.
  if (Terminal.ConsoleShown && !Terminal.Restored && !Terminal.SizeAsked) AskFor80By25();
  return Terminal.Renderer.VisibleRows();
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

[[noreturn]] void RestoreAndAbort() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void InstallTerminalPlatform(LineOpener openLine, ConsolePlace console) {
  PlatformOps ops{};
  ops.ConsoleOutput = TerminalConsoleOutput;
  ops.PresentConsole = TerminalPresentConsole;
  ops.ConsoleRows = TerminalConsoleRows;
  ops.KeyWaiting = TerminalKeyWaiting;
  ops.ReadKey = TerminalReadKey;
  ops.SoundOn = TerminalSoundOn;
  ops.SoundOff = TerminalSoundOff;
  ops.ReadTimeOfDay = TerminalReadTimeOfDay;
  ops.ReadDate = TerminalReadDate;
  ops.Delay = TerminalDelay;
  ops.Halt = TerminalHalt;
  ops.OpenLine = OpenerReportingHeldPort(openLine);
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

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}
