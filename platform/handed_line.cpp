// The handed-over lines: descriptors read and written without blocking, terminals among them
// made raw for the line's time, and every way the far side can go read as the carrier lost.
#include "platform/handed_line.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A descriptor of the line as the door found it, to be given back so.
struct FoundDescriptor {
  int Number = -1;
  int Flags = 0;          // the file status flags (O_NONBLOCK among them)
  bool Terminal = false;  // a terminal, made raw while the line is open
  termios Settings{};     // its settings as found
  bool Socket = false;    // written with send, so that a closed peer raises no SIGPIPE
};

// The host has hung up (SIGHUP); the program serves one caller, so this is for good.
bool HostHungUp = false;
// Handed-over lines open now, and whether the command line named one that is still to open.
int OpenLines = 0;
bool LineExpected = false;

struct HandedLine {
  FoundDescriptor Input;
  FoundDescriptor Output;
  bool Gone = false;     // the far side hung up, or the host said so
  bool Blocked = false;  // the output did not take all that was offered last
};

HandedLine& Of(void* state) {
  return *static_cast<HandedLine*>(state);
}

bool TemporaryError() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool IsGone(HandedLine& line) {
  if (HostHungUp) line.Gone = true;
  return line.Gone;
}

ssize_t HandedReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  HandedLine& line = Of(state);
  if (IsGone(line)) return LineGone;
  ssize_t count = read(line.Input.Number, buffer, size);
  if (count > 0) return count;
  if (count < 0 && TemporaryError()) return 0;
  // End of file (a socket or pipe closed), EIO (a pty whose master is gone), ECONNRESET.
  line.Gone = true;
  return LineGone;
}

ssize_t HandedTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  HandedLine& line = Of(state);
  if (IsGone(line)) return LineGone;
  const int output = line.Output.Number;
  ssize_t count = line.Output.Socket ? send(output, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                                     : write(output, bytes, size);
  if (count >= 0) {
    line.Blocked = static_cast<std::size_t>(count) < size;
    return count;
  }
  if (TemporaryError()) {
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
  pollfd entries[2] = {{line.Input.Number, 0, 0}, {line.Output.Number, POLLOUT, 0}};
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

int HandedAddWaits(void* state, pollfd* entries, int max, bool wantInput, bool wantOutput, int*) {
  HandedLine& line = Of(state);
  if (IsGone(line) || max < 2) return 0;
  // The input is watched even with no events asked: a hang-up wakes the wait all the same.
  const short input = wantInput ? POLLIN : 0;
  const short output = wantOutput ? POLLOUT : 0;
  if (line.Input.Number == line.Output.Number) {
    entries[0] = {line.Input.Number, static_cast<short>(input | output), 0};
    return 1;
  }
  entries[0] = {line.Input.Number, input, 0};
  entries[1] = {line.Output.Number, output, 0};
  return 2;
}

void GiveBack(const FoundDescriptor& found) {
  if (found.Terminal) tcsetattr(found.Number, TCSADRAIN, &found.Settings);
  fcntl(found.Number, F_SETFL, found.Flags);
}

void HandedClose(void* state) {
  HandedLine* line = static_cast<HandedLine*>(state);
  // The descriptors stay open: they are the host's, and the door's own standard ones.
  GiveBack(line->Input);
  if (line->Output.Number != line->Input.Number) GiveBack(line->Output);
  delete line;
  --OpenLines;
}

constexpr LineOps HandedOps = {
    HandedReceive,    HandedTransmit, HandedSetFormat, HandedSetModemControl,
    HandedReadStatus, HandedAddWaits, HandedClose};

// Takes a descriptor over for the line: non-blocking, and raw if it is a terminal. The same
// terminal on both descriptors is taken once and given back once.
bool TakeOver(int number, FoundDescriptor& found, const FoundDescriptor* sameAs) {
  found.Number = number;
  found.Flags = fcntl(number, F_GETFL);
  if (found.Flags < 0) return false;
  found.Socket = DescriptorIsSocket(number);
  if (sameAs != nullptr && sameAs->Terminal) {
    struct stat mine {};
    struct stat theirs {};
    if (fstat(number, &mine) == 0 && fstat(sameAs->Number, &theirs) == 0 &&
        mine.st_rdev == theirs.st_rdev) {
      fcntl(number, F_SETFL, found.Flags | O_NONBLOCK);
      return true;
    }
  }
  if (isatty(number) && tcgetattr(number, &found.Settings) == 0) {
    // Hosts hand over a pty in its cooked defaults: echo, line editing, signals from keys,
    // ISTRIP and ONLCR would all change the caller's bytes.
    termios raw = found.Settings;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL | INPCK);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8 | CREAD;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    found.Terminal = tcsetattr(number, TCSANOW, &raw) == 0;
  }
  fcntl(number, F_SETFL, found.Flags | O_NONBLOCK);
  return true;
}

}  // namespace

bool OpenDescriptorLine(int input, int output, Line& line) {
  // A caller gone from a pipe or a socket must be the carrier lost, not the end of the door.
  signal(SIGPIPE, SIG_IGN);
  auto* handed = new HandedLine;
  if (!TakeOver(input, handed->Input, nullptr) ||
      (output != input && !TakeOver(output, handed->Output, &handed->Input))) {
    if (handed->Input.Flags >= 0 && handed->Input.Number >= 0) GiveBack(handed->Input);
    delete handed;
    return false;
  }
  if (output == input) handed->Output = handed->Input;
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
