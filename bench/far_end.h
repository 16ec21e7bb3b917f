// A program under measure, started with its ends arranged as a caller's line or a sysop's
// terminal would be, and the far end of that line as the benchmarks see it: bytes written in,
// bytes read back with the moment they arrived, and the picture they draw on an 80x25 screen
// model. Nothing here reaches into the program: every figure is taken at the far end or from
// the process's own accounting in /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/screen_model.h"
#include "platform/text/utf8.h"

// How the program meets its far end.
enum class Arrangement {
  // stdin, stdout and stderr on one pty: the sysop's terminal, which gets UTF-8.
  LocalConsole,
  // stdin and stdout on one pty that the program reads and writes as the caller's line, in
  // code page 437; stderr on /dev/null.
  CallerLine,
  // A remote caller: the node's COM1 linked to a pty whose far end is measured; the door's
  // stdin and stdout on a pty of their own, the sysop's console, read and set aside.
  RemoteLine,
  // The same line, with stdin and stdout on /dev/null, as some BBSes start a door.
  RemoteNoTerminal,
  // One pty in raw mode without echo, for the floors (`cat`, a shell): the same kind of
  // device with nothing of the door on it.
  RawPty,
};

struct Launch {
  std::string Program;
  std::vector<std::string> Arguments;
  std::filesystem::path Directory;
  Arrangement How = Arrangement::LocalConsole;
};

class FarEnd {
 public:
  // Forks and execs; the moment before the fork is StartedNs().
  explicit FarEnd(const Launch& launch);
  // A program still running is killed and reaped.
  ~FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  pid_t Pid() const { return pid_; }
  std::int64_t StartedNs() const { return startedNs_; }
  // When the first byte arrived at the far end (0 while none has).
  std::int64_t FirstByteNs() const { return firstByteNs_; }
  // Every byte that arrived at the far end so far, and at the sysop's console of a remote
  // caller's door.
  std::uint64_t BytesRead() const { return bytesRead_; }
  std::uint64_t ConsoleBytesRead() const { return consoleBytesRead_; }
  // The far end's picture, in code page 437 cells.
  const ScreenModel& Screen() const { return screen_; }
  // The bytes that arrived since the last call (for a floor that echoes).
  std::string TakeRaw();

  // Types bytes at the far end.
  void Send(std::string_view bytes);
  // Reads until the condition holds of the picture; false when the timeout passes or the
  // program ends first. The arrival of the read that made it hold is LastReadNs().
  bool ReadUntil(const std::function<bool(const FarEnd&)>& condition, int timeoutMs);
  bool ReadUntilText(std::string_view cp437Text, int timeoutMs);
  // Reads until nothing has come for quietMs.
  void ReadUntilQuiet(int quietMs);
  // Reads whatever comes for the whole time.
  void ReadFor(int ms);
  std::int64_t LastReadNs() const { return lastReadNs_; }

  // Whether the picture shows the text anywhere.
  bool Shows(std::string_view cp437Text) const;

  // Waits for the program to end (true) within the timeout, reading what it still writes.
  bool WaitForEnd(int timeoutMs);

 private:
  // One poll and read of the far end, at most timeoutMs; false when nothing came.
  bool ReadOnce(int timeoutMs);
  void TakeConsoleOutput();
  bool Reap(bool wait);

  int master_ = -1;   // the far end measured
  int console_ = -1;  // a remote caller's door: its console's far end, or -1
  int device_ = -1;   // a remote caller's line: the device the door opens as COM1, or -1
  pid_t pid_ = -1;
  bool ended_ = false;
  Arrangement how_;
  std::int64_t startedNs_ = 0;
  std::int64_t firstByteNs_ = 0;
  std::int64_t lastReadNs_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t consoleBytesRead_ = 0;
  std::string raw_;          // bytes since the last TakeRaw
  ScreenModel screen_;       // the far end's picture
  Utf8LineDecoder decoder_;  // a sysop's terminal gets UTF-8; the picture is held in CP437
};
