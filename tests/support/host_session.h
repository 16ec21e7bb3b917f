// A BBS host as the tests play it, since no host can be installed here: the real door started
// the way a host starts it (the caller on a pty in its cooked defaults as standard input,
// output and error, or on a socket that the door inherits), and the caller's end of the line
// read into the screen the caller's terminal shows. Also a telnet client in a pty of its own,
// which is a caller's end too.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/screen_model.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_reader.h"

// How the host starts the door.
struct DoorLaunch {
  std::string Program;
  std::vector<std::string> Arguments;
  std::filesystem::path Directory;
  // The door's standard input, output and error: descriptors of the test; -1 is /dev/null.
  int Input = -1;
  int Output = -1;
  int Error = -1;
  // Descriptors the door inherits besides: its number there, and the test's descriptor.
  std::vector<std::pair<int, int>> Inherited;
  // A terminal made the door's controlling terminal, in a session of its own, as forkpty does.
  int ControllingTerminal = -1;
  // The user (and group of the same number) the door runs as, as a host that runs its doors as
  // a user of their own; nothing: the tests' user.
  std::optional<uid_t> User = std::nullopt;
};

// Starts the program; its process id.
pid_t LaunchDoor(const DoorLaunch& launch);

// How a launched door ended within the timeout: a door still running then is killed, and the
// answer is nothing. The process is forgotten (pid -1) either way.
std::optional<ProgramEnd> AwaitDoorEnd(pid_t& pid, int timeoutMs = PtyTimeoutMs);

// The caller's end of the line: the bytes both ways, and the screen they draw.
class CallerEnd {
 public:
  // Reads the descriptor; what arrives is code page 437 unless utf8.
  explicit CallerEnd(int descriptor, bool utf8 = false);
  ~CallerEnd();
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  void Send(std::string_view bytes);
  // Reads until the condition holds; false when the timeout passes first or the line closes.
  bool WaitUntil(const std::function<bool(const ScreenModel&)>& condition,
                 int timeoutMs = PtyTimeoutMs);
  bool WaitForText(std::string_view cp437Text, int timeoutMs = PtyTimeoutMs);
  bool WaitForTextGone(std::string_view cp437Text, int timeoutMs = PtyTimeoutMs);
  // Reads until the far side closes the line (end of file or EIO).
  bool WaitForClose(int timeoutMs = PtyTimeoutMs);
  // Reads what arrives within the time given.
  void ReadFor(int milliseconds);
  // Closes this end: the caller hangs up.
  void Close();

  int Descriptor() const { return descriptor_; }
  const std::string& Received() const { return received_; }
  const ScreenModel& Screen() const { return utf8_ ? reader_.Screen() : screen_; }
  std::string Dump() const;

 private:
  // Reads what is there within the timeout; false when nothing came or the line closed.
  bool ReadSome(int timeoutMs);

  int descriptor_ = -1;
  bool utf8_ = false;
  bool closed_ = false;  // the far side closed the line
  std::string received_;
  ScreenModel screen_;     // the code page 437 terminal
  TerminalReader reader_;  // the UTF-8 terminal
};

// Sets a terminal as a host's forkpty leaves it: cooked (line editing, echo, keys as
// signals, CR to LF in and LF to CR LF out) and stripping the eighth bit.
void SetCookedDefaults(int terminal);

// The door on a pty as a host's forkpty leaves it: cooked, the door's controlling terminal, and
// its standard input, output and error; the caller's end (the master) stays the test's alone,
// so that closing it is a hang-up. Cooked holds the settings as handed over.
struct CookedPtyDoor {
  pid_t Pid = -1;
  int Master = -1;
  int Slave = -1;
  termios Cooked{};
};
CookedPtyDoor LaunchOnCookedPty(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory,
                                std::optional<uid_t> user = std::nullopt);
// What a descriptor has within the timeout (one read), or an empty text.
std::string ReadWithin(int descriptor, int timeoutMs = 2000);

// A program in a pty of its own (a telnet client, say), the pty's master its caller's end.
struct PtyProgram {
  pid_t Pid = -1;
  int Master = -1;
};
PtyProgram LaunchInPty(const std::string& program, const std::vector<std::string>& arguments,
                       int rows = 25, int columns = 80);

// A TCP listener on a free port of the loopback; its descriptor and port.
std::pair<int, int> ListenOnLoopback();
// A connection to the port on the loopback, and the next connection a listener takes within
// the timeout; -1 when there is none.
int ConnectToLoopback(int port);
int AcceptConnection(int listener, int timeoutMs = PtyTimeoutMs);
// A free port of the loopback, for a server the test starts.
int FreeLoopbackPort();
// Waits until a TCP server listens on the port (without connecting to it).
bool WaitForListener(int port, int timeoutMs = PtyTimeoutMs);
