// The terminal backend's shared state, private to the platform: what the backend's files
// (terminal_signals, terminal_console, terminal_handover, terminal_wait and terminal_backend)
// know of the terminal, and the flags that the signal handlers leave for the poll points.
// Nothing outside those files includes it.
#pragma once

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_renderer.h"

namespace terminal_backend_detail {

inline constexpr int InputDescriptor = STDIN_FILENO;
inline constexpr int OutputDescriptor = STDOUT_FILENO;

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

// Set afresh by each install (platform/terminal/posix/terminal_backend.cpp); defined, with
// the flags below, in platform/terminal/posix/terminal_state.cpp.
extern TerminalState Terminal;

// Written by the signal handlers (platform/terminal/posix/terminal_signals.cpp), read at the
// poll points.
extern volatile sig_atomic_t PendingSignal;
extern volatile sig_atomic_t WindowChanged;
extern volatile sig_atomic_t StopAsked;
extern volatile sig_atomic_t Continued;
// The self-pipe: a handler writes a byte so that a poll in progress wakes up.
extern int SignalPipe[2];
// The door holds the terminal (raw keyboard, wrap off, non-blocking output) and a crash must
// give it back.
extern volatile sig_atomic_t TerminalTaken;

inline std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What gives the terminal its own size back, when the door asked it for 80x25.
inline std::string SizeRestore() {
  if (!Terminal.Resized) return "";
  return "\x1b[8;" + std::to_string(Terminal.SavedSize.ws_row) + ";" +
         std::to_string(Terminal.SavedSize.ws_col) + "t";
}

}  // namespace terminal_backend_detail
