// The handed-over lines: descriptors read and written without blocking, terminals among them
// made raw for the line's time, and every way the far side can go read as the carrier lost.
#include "platform/line/handed_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/line/posix/line_calls.h"
#include "platform/line/posix/line_rescue.h"

namespace {

// A descriptor of the line as the door found it, and the one the door works on. The door never
// makes the host's own descriptor non-blocking, since the host or a shell shares it: a socket is
// read and written with MSG_DONTWAIT, anything else through a description of the door's own,
// opened anew. A terminal is made raw for the line's time and given back as found.
struct FoundDescriptor {
  int Number = -1;        // the descriptor as handed over
  int Working = -1;       // the one read or written: Number itself, or one opened anew
  bool Socket = false;    // reached with recv and send, so that a closed peer raises no SIGPIPE
  bool Terminal = false;  // a terminal made raw while the line is open
  termios Settings{};     // its settings as found
  int RescueSlot = -1;    // where a crash finds the settings to give back
};

// The host has hung up (SIGHUP); the program serves one caller, so this is for good.
bool HostHungUp = false;
// Handed-over lines open now, and whether the command line named one that is still to open.
int OpenLines = 0;
bool LineExpected = false;
// The last open of a descriptor that failed while the descriptor was open.
HandedLineRefusal LastRefusal;

struct HandedLine {
  FoundDescriptor Input;
  FoundDescriptor Output;
  bool Gone = false;     // the far side hung up, or the host said so
  bool Blocked = false;  // the output did not take all that was offered last
  // A read since the status was last looked at found the far side there (bytes, or none yet):
  // where one descriptor serves both ways, the status then needs no poll.
  bool Answered = false;
};

HandedLine& Of(void* state) {
  return *static_cast<HandedLine*>(state);
}

bool IsGone(HandedLine& line) {
  if (HostHungUp) line.Gone = true;
  return line.Gone;
}

ssize_t HandedReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  HandedLine& line = Of(state);
  if (IsGone(line)) return LineGone;
  const FoundDescriptor& input = line.Input;
  ssize_t count = input.Socket ? LineSystem.Receive(input.Working, buffer, size, MSG_DONTWAIT)
                               : LineSystem.Read(input.Working, buffer, size);
  line.Answered = ReadFoundFarSide(count);
  if (count > 0) return count;
  if (count < 0 && TemporaryLineError()) return 0;
  // End of file (a socket or pipe closed), EIO (a pty whose master is gone), ECONNRESET.
  line.Gone = true;
  return LineGone;
}

ssize_t HandedTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  HandedLine& line = Of(state);
  if (IsGone(line)) return LineGone;
  const FoundDescriptor& output = line.Output;
  ssize_t count = output.Socket
                      ? LineSystem.Send(output.Working, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                      : LineSystem.Write(output.Working, bytes, size);
  if (count >= 0) {
    line.Blocked = static_cast<std::size_t>(count) < size;
    return count;
  }
  if (TemporaryLineError()) {
    line.Blocked = errno != EINTR;
    return 0;
  }
  line.Gone = true;  // EPIPE, ECONNRESET, EIO
  return LineGone;
}

// A socket, a pipe or a pty has no speed, format or modem lines to set.
void HandedSetFormat(void*, unsigned, std::uint8_t) {}
void HandedSetModemControl(void*, bool, bool) {}

LineStatus HandedReadStatus(void* state) {
  HandedLine& line = Of(state);
  LineStatus status;
  if (IsGone(line)) return status;
  // A far side that went shows in the read too (ReadFoundFarSide).
  bool answered = std::exchange(line.Answered, false);
  if (answered && !line.Blocked && line.Input.Working == line.Output.Working) {
    status.Carrier = true;
    status.ClearToSend = true;
    return status;
  }
  pollfd entries[2] = {{line.Input.Working, 0, 0}, {line.Output.Working, POLLOUT, 0}};
  if (poll(entries, 2, 0) > 0) {
    for (const pollfd& entry : entries) {
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        line.Gone = true;
        return status;
      }
    }
    if (entries[1].revents & POLLOUT) line.Blocked = false;
  }
  status.Carrier = true;
  status.ClearToSend = !line.Blocked;
  return status;
}

int HandedAddWaits(void* state, LineWait* entries, int max, bool wantInput, bool wantOutput, int*) {
  HandedLine& line = Of(state);
  if (IsGone(line) || max < 2) return 0;
  // The input is watched even with no events asked: a hang-up wakes the wait all the same.
  if (line.Input.Working == line.Output.Working) {
    entries[0] = {line.Input.Working, wantInput, wantOutput};
    return 1;
  }
  entries[0] = {line.Input.Working, wantInput, false};
  entries[1] = {line.Output.Working, false, wantOutput};
  return 2;
}

void GiveBack(const FoundDescriptor& found) {
  if (found.Terminal) tcsetattr(found.Number, TCSADRAIN, &found.Settings);
  ForgetRescue(found.RescueSlot);
  if (found.Working >= 0 && found.Working != found.Number) close(found.Working);
}

void HandedClose(void* state) {
  HandedLine* line = static_cast<HandedLine*>(state);
  // The descriptors handed over stay open: they are the host's, and the door's own standard
  // ones.
  GiveBack(line->Input);
  if (line->Output.Working != line->Input.Working) GiveBack(line->Output);
  delete line;
  --OpenLines;
}

constexpr LineOps HandedOps = {
    HandedReceive,    HandedTransmit, HandedSetFormat, HandedSetModemControl,
    HandedReadStatus, HandedAddWaits, HandedClose};

void MakeRaw(FoundDescriptor& found) {
  if (!isatty(found.Number) || tcgetattr(found.Number, &found.Settings) != 0) return;
  // Hosts hand over a pty in its cooked defaults: echo, line editing, signals from keys, ISTRIP
  // and ONLCR would all change the caller's bytes.
  termios raw = found.Settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | IUCLC | IMAXBEL | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8 | CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  found.Terminal = tcsetattr(found.Number, TCSANOW, &raw) == 0;
  if (found.Terminal) found.RescueSlot = KeepForRescue(found.Number, &found.Settings, nullptr);
}

// Takes a descriptor over for the line, for reading or for writing; false when it is not open
// or cannot be reached without blocking.
bool TakeOver(int number, int mode, FoundDescriptor& found) {
  found.Number = number;
  if (fcntl(number, F_GETFL) < 0) return false;
  found.Socket = DescriptorIsSocket(number);
  if (found.Socket) {
    found.Working = number;
  } else {
    std::string path = "/proc/self/fd/" + std::to_string(number);
    found.Working = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (found.Working < 0) {
      LastRefusal = {errno, path};
      return false;
    }
  }
  MakeRaw(found);
  return true;
}

// The same file behind two descriptors (one terminal on standard input and output, say): the
// line reads and writes it through one description.
bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
}

}  // namespace

bool OpenDescriptorLine(int input, int output, Line& line) {
  LastRefusal = {};
  // A caller gone from a pipe or a socket must be the carrier lost, not the end of the door.
  signal(SIGPIPE, SIG_IGN);
  auto* handed = new HandedLine;
  // A file that is not a socket and serves both ways (a pty, say) is opened once, for both.
  const bool shared =
      input == output || (!DescriptorIsSocket(input) && SameFile(input, output) && isatty(input));
  bool taken = TakeOver(input, shared ? O_RDWR : O_RDONLY, handed->Input);
  if (taken && shared) {
    handed->Output = handed->Input;
  } else if (taken) {
    taken = TakeOver(output, O_WRONLY, handed->Output);
    if (!taken) GiveBack(handed->Input);
  }
  if (!taken) {
    delete handed;
    return false;
  }
  ++OpenLines;
  line.Ops = &HandedOps;
  line.State = handed;
  return true;
}

bool OpenStandardIoLine(Line& line) {
  return OpenDescriptorLine(STDIN_FILENO, STDOUT_FILENO, line);
}

bool OpenSocketLine(int descriptor, Line& line) {
  return DescriptorIsSocket(descriptor) && OpenDescriptorLine(descriptor, descriptor, line);
}

bool DescriptorIsSocket(int descriptor) {
  struct stat info {};
  return descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool DescriptorIsTerminal(int descriptor) {
  return descriptor >= 0 && isatty(descriptor);
}

HandedLineRefusal TakeHandedLineRefusal() {
  return std::exchange(LastRefusal, {});
}

bool HandedLineOpen() {
  return OpenLines > 0;
}

void ExpectHandedLine() {
  LineExpected = true;
}

bool HangUpHandedLines() {
  HostHungUp = true;
  return HandedLineOpen() || LineExpected;
}

void ResetHandedLines() {
  HostHungUp = false;
  LineExpected = false;
}
