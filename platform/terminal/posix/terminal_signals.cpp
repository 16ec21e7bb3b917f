// Signals and crashes: the handlers only note what came and wake the wait through the
// self-pipe, which acts on it at its next poll point (platform/terminal/posix/terminal_wait.cpp); a
// crash puts the terminal and the caller's line back, with async-signal-safe calls only, and the
// program then dies of the same signal.
#include "platform/terminal/posix/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/line/posix/line_rescue.h"
#include "platform/terminal/posix/terminal_state.h"

namespace terminal_backend_detail {

namespace {

// Signals that end a process by default and that end the door the orderly way, through the
// exit chain, with 128 + the signal's number. The real-time signals join them at install.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals of a crash: the program cannot go on, so only the terminal is put back.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// What the crash handler writes to hand the terminal back. A handler may not build text, so it
// is prepared after every frame, in the slot that the handler does not read, and then made the
// one it reads.
struct CrashText {
  char Bytes[128];
  std::size_t Size;
};
CrashText CrashTexts[2];
volatile sig_atomic_t CrashTextSlot = 0;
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

}  // namespace

void PrepareCrashText() {
  std::string text = Terminal.Renderer.LeaveBelowAll() + SizeRestore();
  int slot = 1 - CrashTextSlot;
  CrashText& prepared = CrashTexts[slot];
  prepared.Size = std::min(text.size(), sizeof prepared.Bytes);
  std::memcpy(prepared.Bytes, text.data(), prepared.Size);
  CrashTextSlot = slot;
}

void DrainSignalPipe() {
  char buffer[64];
  while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
  }
}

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

}  // namespace terminal_backend_detail
