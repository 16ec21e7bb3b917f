// The wait of the terminal backend: every sleep of the door is one poll here, and every
// signal is acted on here, in the program's own flow rather than in a handler.
//
// Wait(timeoutMs) is one poll over the signal self-pipe, the keyboard, the console and the
// serial lines' devices, and then it acts on what woke it. Its contract:
//
// - What wakes it: a byte written to the self-pipe by a signal handler (an ending signal,
//   SIGTSTP, SIGCONT, SIGWINCH); key bytes on standard input, while the keyboard answers and
//   fewer than KeyBufferLimit keys wait unread (beyond that they wait in the terminal's own
//   buffer); room on the console, while bytes wait for it; whatever the serial lines' devices
//   asked to be woken for (AddSerialWaits: bytes to read, room to write, a hang-up); or its
//   timeout.
// - Its timeout: timeoutMs, or none when -1; shortened to the end of a begun key sequence
//   (EscapeTimeoutMs after its last byte, which tells a key's sequence from keys typed, or
//   LoneEscapeTimeoutMs after an ESC alone, for a sysop who types ESC c for Alt-C), and to
//   what the lines' devices ask for. It is 0, a look without sleeping, when drawing the console
//   first delivered an interrupt: that interrupt may be what the program waits for.
// - What it guarantees when it returns: the serial lines were serviced after the poll (their
//   bytes moved, their modem lines sampled, the interrupts that result delivered); a key
//   sequence whose time ran out was ended as it stands; the console was given what it takes
//   without blocking, the picture's changes since the last frame as one frame, and only after
//   the caller's line was serviced; the self-pipe is empty once it woke the poll. It may return
//   early and with nothing new, so every caller waits in a loop over its own condition; it never
//   spins, since each pass sleeps in poll unless something is ready.
// - How signals are acted on, at the end of every wait (ActOnSignals): a SIGHUP that comes with
//   the caller's line hung up, or on a line that the BBS handed over, is the carrier lost, which
//   the door notices itself; so is a SIGTERM when a handed-over line shows its hang-up within
//   HangUpGraceMs. Any other ending signal ends the program once, through the exit chain, with
//   128 plus its number (EndProgram throws out of the wait). Once the terminal is restored for
//   good, nothing else is done. SIGTSTP hands the terminal back and stops; SIGCONT after a stop
//   the door did not see takes the terminal again; SIGWINCH draws the whole picture anew.
//
// WaitForDescriptor is the wait of a script's standard input or a transcript's standard
// output: the self-pipe and that one descriptor, no timeout, and the signals acted on after.
#include "platform/terminal/posix/terminal_wait.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/line/handed_line.h"
#include "platform/machine/machine.h"
#include "platform/seam/platform.h"
#include "platform/terminal/posix/terminal_console.h"
#include "platform/terminal/posix/terminal_handover.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/terminal_state.h"

namespace terminal_backend_detail {

namespace {

// A begun sequence ends as it stands after this pause; a terminal sends the bytes of one key
// together. An ESC alone waits longer: a sysop without an Alt key types ESC and then the
// letter, at a person's speed, and the ESC on its own is a key of no use to anyone.
constexpr int EscapeTimeoutMs = 100;
constexpr int LoneEscapeTimeoutMs = 500;
// How long a SIGTERM on a handed-over line waits for the line to show a hang-up that came with
// it, and how often it looks.
constexpr int HangUpGraceMs = 500;
constexpr int HangUpSampleMs = 10;
// Keys beyond these stay in the terminal's own buffer until the door reads some.
constexpr std::size_t KeyBufferLimit = 64;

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
    int pause = Terminal.Keys.AwaitingAfterEscape() ? LoneEscapeTimeoutMs : EscapeTimeoutMs;
    Terminal.SequenceDeadline = Terminal.Keys.AwaitingMore() ? MonotonicMs() + pause : 0;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of file or EIO: the terminal hung up. It is not polled again, so that a dead
    // descriptor neither spins the waits nor reads as a stream of keys.
    Terminal.KeyboardLive = false;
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

}  // namespace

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
  std::array<LineWait, SerialWaitLimit> lineWaits{};
  int lines = AddSerialWaits(lineWaits.data(), SerialWaitLimit, &timeoutMs);
  for (int at = 0; at < lines; ++at) {
    const LineWait& wait = lineWaits[static_cast<std::size_t>(at)];
    watched[static_cast<std::size_t>(LineSlots + at)] = {
        static_cast<int>(wait.Handle),
        static_cast<short>((wait.Input ? POLLIN : 0) | (wait.Output ? POLLOUT : 0)), 0};
  }
  if (poll(watched.data(), static_cast<nfds_t>(LineSlots + lines), timeoutMs) > 0)
    ActOnWaitSet(watched);
  ServiceSerialLines();
  if (Terminal.Keys.AwaitingMore() && MonotonicMs() >= Terminal.SequenceDeadline)
    Terminal.Keys.Timeout();
  ActOnSignals();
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

}  // namespace terminal_backend_detail
