// A program run as a sysop runs it: in a pseudo-terminal of its own, in a given directory,
// with keys typed into the terminal and what the program draws read back through a
// TerminalReader. Also a run with stdin and stdout that are no terminal at all.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal_reader.h"

// How a program ended: by exit (its code) or by a signal that killed it.
struct ProgramEnd {
  bool Exited = false;
  int Code = 0;    // the exit code when Exited
  int Signal = 0;  // the killing signal otherwise
};

// Generous, so that a loaded machine does not fail a test; a passing test never waits it out.
inline constexpr int PtyTimeoutMs = 15000;

// The monotonic clock of the tests' waits, in milliseconds.
std::int64_t TestClockMs();
// Waits for a child of the test to end: how it ended, or nothing when the timeout passes first.
std::optional<ProgramEnd> WaitForProcess(pid_t pid, int timeoutMs = PtyTimeoutMs);

class PtySession {
 public:
  // Starts the program with its arguments in the directory, on a terminal of the size given,
  // with keys already typed into it (as a sysop types ahead while a program starts).
  PtySession(const std::string& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& directory, int rows = 25, int columns = 80,
             std::string_view typedAhead = "");
  // A program still running is killed.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes into the terminal.
  void Send(std::string_view bytes);
  // Reads what the program draws until the condition holds; false when the timeout passes
  // first, or the program ended without it.
  bool WaitUntil(const std::function<bool(const TerminalReader&)>& condition,
                 int timeoutMs = PtyTimeoutMs);
  // Reads until the terminal shows the code page 437 text somewhere.
  bool WaitForText(std::string_view cp437Text, int timeoutMs = PtyTimeoutMs);
  // Reads until the text is gone from the terminal.
  bool WaitForTextGone(std::string_view cp437Text, int timeoutMs = PtyTimeoutMs);
  // Reads until the program ends; nothing when the timeout passes first.
  std::optional<ProgramEnd> WaitForEnd(int timeoutMs = PtyTimeoutMs);
  // Waits for the end without reading what the program draws: a terminal that has stopped
  // reading, as a stalled session or a pane in copy mode.
  std::optional<ProgramEnd> WaitForEndUnread(int timeoutMs = PtyTimeoutMs);
  // Waits until the program is stopped (job control); false when the timeout passes first.
  bool WaitForStop(int timeoutMs = PtyTimeoutMs);
  void SendSignal(int number);
  pid_t Pid() const { return pid_; }
  // The terminal's foreground process group: the job that a Ctrl-Z would stop.
  pid_t ForegroundGroup() const;
  // Gives the terminal a new size, as a terminal window does when it is resized.
  void Resize(int rows, int columns);

  const TerminalReader& Terminal() const { return terminal_; }
  TerminalReader& Terminal() { return terminal_; }
  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  const termios& SettingsBefore() const { return settingsBefore_; }
  // Sets the terminal's settings, as a shell does while it has the terminal.
  void SetSettings(const termios& settings);
  // The file status flags (O_NONBLOCK ...) of the terminal's open file, which the program
  // shares with whoever started it.
  int SharedFileFlags() const;
  // What the program wrote to stderr (kept apart, so that a sanitizer report is seen whole).
  std::string ErrorOutput() const;

 private:
  // Reads what is there within the timeout; false when nothing came.
  bool ReadSome(int timeoutMs);
  bool Reap(bool wait);

  int master_ = -1;
  int slave_ = -1;  // kept open here, so that the terminal's settings outlive the program
  pid_t pid_ = -1;
  std::filesystem::path errorFile_;
  termios settingsBefore_{};
  std::optional<ProgramEnd> end_;
  TerminalReader terminal_;
};

// Whether two terminal settings are the same in every flag and control character.
bool SameSettings(const termios& a, const termios& b);

// Runs the program with stdin from /dev/null and stdout into a pipe: what it wrote, and how
// it ended (nothing when it did not end within the timeout; it is then killed).
struct DetachedRun {
  std::string Output;
  std::optional<ProgramEnd> End;
};
DetachedRun RunWithoutTerminal(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory,
                               int timeoutMs = PtyTimeoutMs);
// The same with stdin from a pipe that gives the script's bytes and then its end.
DetachedRun RunWithScript(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory, std::string_view script,
                          int timeoutMs = PtyTimeoutMs);

// A program run with stdin from /dev/null and stdout into a pipe of one page that nobody
// reads: a program whose output goes to `| sleep 9999`.
class UnreadPipeSession {
 public:
  UnreadPipeSession(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory);
  // A program still running is killed.
  ~UnreadPipeSession();
  UnreadPipeSession(const UnreadPipeSession&) = delete;
  UnreadPipeSession& operator=(const UnreadPipeSession&) = delete;

  // Waits until the program has written more than half the pipe, so that its output no longer
  // fits; false when the timeout passes first.
  bool WaitUntilFilled(int timeoutMs = PtyTimeoutMs);
  void SendSignal(int number);
  // Waits for the end, still without reading.
  std::optional<ProgramEnd> WaitForEnd(int timeoutMs = PtyTimeoutMs);

 private:
  int output_ = -1;  // the pipe's reading end
  pid_t pid_ = -1;
  std::optional<ProgramEnd> end_;
};
