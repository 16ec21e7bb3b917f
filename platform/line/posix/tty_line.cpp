// The tty backend of the serial line. The UART's divisor and line control register become the
// tty's speed and character format; DTR and RTS, DCD and CTS are the tty's modem lines where it
// has them (TIOCMGET, TIOCMSET). A tty without them (a pty, a socket bridge) shows a carrier
// while its far side holds it open and CTS while it takes bytes. The settings and lines the tty
// had are put back when it is closed. The door's claim on a port (exclusive mode and the lock
// file) lasts as long as it has the port open.
#include "platform/line/tty_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/line/posix/line_calls.h"
#include "platform/line/posix/line_rescue.h"

namespace {

// How often lines that can only be sampled are looked at while waiting: a lost carrier within
// a second, a CTS that rises again soon enough not to slow the line down.
constexpr int ModemLinesSampleMs = 1000;
constexpr int ClearToSendSampleMs = 20;

struct TtyLine {
  int Descriptor = -1;
  termios Found{};             // the tty's settings as it was opened
  bool HasModemLines = false;  // TIOCMGET answers
  int FoundLines = 0;          // the modem lines as found (TIOCM_ bits)
  bool Blocked = false;        // the tty did not take all that was offered last
  bool Gone = false;           // the far side hung up or the device failed
  // A read since the status was last looked at found the far side there (bytes, or none yet):
  // a tty without modem lines then needs no poll to show its carrier.
  bool Answered = false;
  bool BreakOn = false;        // the line is held in break
  int RescueSlot = -1;         // where a crash finds the settings and lines to put back
  bool MadeExclusive = false;  // the door set TIOCEXCL, to be cleared again
  int LockDescriptor = -1;     // the lock file, held with flock while the door has the port
  std::string LockPath;
};

// The standard speeds and their termios names; the divisor's rate goes to the nearest one.
struct Speed {
  unsigned Rate;
  speed_t Name;
};
constexpr Speed Speeds[] = {{50, B50},        {75, B75},       {110, B110},     {134, B134},
                            {150, B150},      {200, B200},     {300, B300},     {600, B600},
                            {1200, B1200},    {1800, B1800},   {2400, B2400},   {4800, B4800},
                            {9600, B9600},    {19200, B19200}, {38400, B38400}, {57600, B57600},
                            {115200, B115200}};

speed_t NearestSpeed(unsigned divisor) {
  // Divisor 0 is taken as the chip takes it, as the slowest rate.
  unsigned rate = divisor == 0 ? 1 : 115200 / divisor;
  const Speed* best = std::min_element(
      std::begin(Speeds), std::end(Speeds), [rate](const Speed& a, const Speed& b) {
        return std::abs(static_cast<long>(a.Rate) - static_cast<long>(rate)) <
               std::abs(static_cast<long>(b.Rate) - static_cast<long>(rate));
      });
  return best->Name;
}

TtyLine& Of(void* state) {
  return *static_cast<TtyLine*>(state);
}

ssize_t TtyReceive(void* state, std::uint8_t* buffer, std::size_t size) {
  TtyLine& tty = Of(state);
  if (tty.Gone) return LineGone;
  ssize_t count = LineSystem.Read(tty.Descriptor, buffer, size);
  tty.Answered = ReadFoundFarSide(count);
  if (count > 0) return count;
  if (count < 0 && TemporaryLineError()) return 0;
  tty.Gone = true;  // end of file on a tty, or EIO: hung up
  return LineGone;
}

ssize_t TtyTransmit(void* state, const std::uint8_t* bytes, std::size_t size) {
  TtyLine& tty = Of(state);
  if (tty.Gone) return LineGone;
  ssize_t count = LineSystem.Write(tty.Descriptor, bytes, size);
  if (count >= 0) {
    tty.Blocked = static_cast<std::size_t>(count) < size;
    return count;
  }
  if (TemporaryLineError()) {
    tty.Blocked = errno != EINTR;
    return 0;
  }
  tty.Gone = true;
  return LineGone;
}

void TtySetFormat(void* state, unsigned divisor, std::uint8_t lineControl) {
  TtyLine& tty = Of(state);
  termios settings{};
  if (tty.Gone || tcgetattr(tty.Descriptor, &settings) != 0) return;
  const termios found = settings;
  speed_t speed = NearestSpeed(divisor);
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  settings.c_cflag |= Sizes[lineControl & 0x03];
  if (lineControl & 0x04) settings.c_cflag |= CSTOPB;
  if (lineControl & 0x08) {
    settings.c_cflag |= PARENB;
    bool even = lineControl & 0x10;
    if (lineControl & 0x20) {
      // Stick parity: the parity bit is always 0 with even selected (space), else 1 (mark).
      settings.c_cflag |= CMSPAR;
      if (!even) settings.c_cflag |= PARODD;
    } else if (!even) {
      settings.c_cflag |= PARODD;
    }
  }
  // The format the tty has already, as the BBS mostly leaves it, costs no more calls.
  if (settings.c_cflag != found.c_cflag || cfgetispeed(&settings) != cfgetispeed(&found) ||
      cfgetospeed(&settings) != cfgetospeed(&found))
    tcsetattr(tty.Descriptor, TCSANOW, &settings);
  bool breakOn = lineControl & 0x40;
  if (breakOn != tty.BreakOn) {
    ioctl(tty.Descriptor, breakOn ? TIOCSBRK : TIOCCBRK);
    tty.BreakOn = breakOn;
  }
}

void TtySetModemControl(void* state, bool dataTerminalReady, bool requestToSend) {
  TtyLine& tty = Of(state);
  int lines = 0;
  if (tty.Gone || !tty.HasModemLines || ioctl(tty.Descriptor, TIOCMGET, &lines) != 0) return;
  lines = (lines & ~(TIOCM_DTR | TIOCM_RTS)) | (dataTerminalReady ? TIOCM_DTR : 0) |
          (requestToSend ? TIOCM_RTS : 0);
  ioctl(tty.Descriptor, TIOCMSET, &lines);
}

LineStatus TtyReadStatus(void* state) {
  TtyLine& tty = Of(state);
  LineStatus status;
  if (tty.Gone) return status;
  if (tty.HasModemLines) {
    int lines = 0;
    if (ioctl(tty.Descriptor, TIOCMGET, &lines) != 0) {
      tty.Gone = true;
      return status;
    }
    status.Carrier = lines & TIOCM_CAR;
    status.ClearToSend = lines & TIOCM_CTS;
    return status;
  }
  // No lines to read: a hang-up shows in a read (ReadFoundFarSide), and in poll, which also
  // tells whether the tty takes bytes again.
  status.Carrier = true;
  status.ClearToSend = !tty.Blocked;
  bool answered = std::exchange(tty.Answered, false);
  if (answered && !tty.Blocked) return status;
  pollfd entry{tty.Descriptor, POLLOUT, 0};
  if (poll(&entry, 1, 0) > 0) {
    if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      tty.Gone = true;
      return LineStatus();
    }
    if (entry.revents & POLLOUT) tty.Blocked = false;
  }
  status.ClearToSend = !tty.Blocked;
  return status;
}

int TtyAddWaits(void* state, LineWait* entries, int max, bool wantInput, bool wantOutput,
                int* timeoutMs) {
  TtyLine& tty = Of(state);
  if (tty.Gone || max < 1) return 0;
  // Watched even with no events asked: a hang-up wakes the wait all the same.
  entries[0] = {tty.Descriptor, wantInput, wantOutput};
  if (tty.HasModemLines) {
    int sample = wantOutput && tty.Blocked ? ClearToSendSampleMs : ModemLinesSampleMs;
    if (*timeoutMs < 0 || *timeoutMs > sample) *timeoutMs = sample;
  }
  return 1;
}

// The lock file goes while it is still held, so that no other program takes a file that is
// about to disappear.
void LetLockGo(TtyLine& tty) {
  if (tty.LockDescriptor < 0) return;
  unlink(tty.LockPath.c_str());
  close(tty.LockDescriptor);
  tty.LockDescriptor = -1;
}

void TtyClose(void* state) {
  TtyLine* tty = static_cast<TtyLine*>(state);
  if (tty->BreakOn) ioctl(tty->Descriptor, TIOCCBRK);
  tcsetattr(tty->Descriptor, TCSANOW, &tty->Found);
  if (tty->HasModemLines) ioctl(tty->Descriptor, TIOCMSET, &tty->FoundLines);
  if (tty->MadeExclusive) ioctl(tty->Descriptor, TIOCNXCL);
  ForgetRescue(tty->RescueSlot);
  close(tty->Descriptor);
  LetLockGo(*tty);
  delete tty;
}

constexpr LineOps TtyOps = {TtyReceive,    TtyTransmit, TtySetFormat, TtySetModemControl,
                            TtyReadStatus, TtyAddWaits, TtyClose};

// The folders where serial programs look for each other's lock files, the first that exists.
constexpr const char* LockDirectories[] = {"/run/lock", "/var/lock"};

// The device a path leads to, links followed; the path itself when it leads nowhere.
std::string DeviceOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string device = real;
  free(real);
  return device;
}

// The lock file of the device behind a path: LCK.. and the device's name under /dev, a slash
// in it written as an underscore (LCK..ttyS0, LCK..pts_3); empty without a lock folder.
std::string LockPathOf(const std::string& path) {
  std::string name = DeviceOf(path);
  name.erase(0, name.rfind("/dev/", 0) == 0 ? 5 : name.rfind('/') + 1);
  std::replace(name.begin(), name.end(), '/', '_');
  for (const char* directory : LockDirectories) {
    struct stat info {};
    if (stat(directory, &info) == 0 && S_ISDIR(info.st_mode))
      return std::string(directory) + "/LCK.." + name;
  }
  return {};
}

// The process id a lock file names, as ten digits and a line end; 0 when it names none.
pid_t LockHolder(int descriptor) {
  char text[32] = {};
  return pread(descriptor, text, sizeof text - 1, 0) > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

bool ProcessAlive(pid_t process) {
  return process > 0 && (kill(process, 0) == 0 || errno == EPERM);
}

// Takes the device's lock file for this process; the holder's process id when another program
// holds it. The door holds the file with flock besides, so that two doors that both find a
// stale file cannot both take it over; programs that only write lock files are told by their
// process, which is alive.
std::optional<pid_t> TakeLockFile(TtyLine& tty, const std::string& lockPath) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int descriptor =
        open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool made = descriptor >= 0;
    if (!made && errno == EEXIST) {
      descriptor = open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      // Let go and removed in the meantime: made anew on the next attempt.
      if (descriptor < 0 && errno == ENOENT) continue;
    }
    // A lock folder the door may not write in holds no lock of its: TIOCEXCL alone guards.
    if (descriptor < 0) return std::nullopt;
    // A file the door did not make is written over only when it is a lock file: a regular file
    // of one link. Another name for some other file (a hard link a local user made) is taken
    // for the port held by another program, and nothing of it is changed.
    struct stat found {};
    if (!made &&
        (fstat(descriptor, &found) != 0 || !S_ISREG(found.st_mode) || found.st_nlink != 1)) {
      close(descriptor);
      return 0;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      pid_t holder = LockHolder(descriptor);
      close(descriptor);
      return holder;
    }
    // The file may have been let go and removed between the open and the flock: then another
    // program can make a new one, and this one is worth nothing.
    struct stat opened {};
    struct stat named {};
    if (fstat(descriptor, &opened) != 0 || stat(lockPath.c_str(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      close(descriptor);
      continue;
    }
    // A file just made names nobody; one no longer than the door's own line is written over.
    pid_t self = getpid();
    pid_t holder = opened.st_size > 0 ? LockHolder(descriptor) : 0;
    if (holder != self && ProcessAlive(holder)) {
      close(descriptor);
      return holder;
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(self));
    if ((opened.st_size > length && ftruncate(descriptor, 0) != 0) ||
        pwrite(descriptor, text, static_cast<std::size_t>(length), 0) != length) {
      close(descriptor);
      return std::nullopt;
    }
    tty.LockDescriptor = descriptor;
    tty.LockPath = lockPath;
    return std::nullopt;
  }
  return std::nullopt;
}

// Makes the tty the door's alone; the holder when another program has it already.
std::optional<pid_t> ClaimTty(TtyLine& tty, const std::string& path) {
  // Root opens a tty that another program made exclusive all the same; the flag is not asked
  // for, since a door that was killed leaves it set for as long as anyone else holds the tty.
  std::string lockPath = LockPathOf(path);
  if (!lockPath.empty()) {
    std::optional<pid_t> holder = TakeLockFile(tty, lockPath);
    if (holder) return holder;
  }
  tty.MadeExclusive = ioctl(tty.Descriptor, TIOCEXCL) == 0;
  return std::nullopt;
}

// The port last found held, until the opener's installer takes it.
std::optional<HeldTtyPort> LastHeldPort;

}  // namespace

bool OpenTtyLineAt(const std::string& path, Line& line, TtyClaim claim,
                   std::optional<ProcessId>* heldBy) {
  // Not as the controlling terminal, and never waiting for a carrier to open.
  int descriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A tty that another program made exclusive refuses everyone else but root.
  if (descriptor < 0 && errno == EBUSY && heldBy != nullptr) *heldBy = 0;
  if (descriptor < 0) return false;
  auto* tty = new TtyLine;
  tty->Descriptor = descriptor;
  // The settings as found tell a tty too: what is not one has none.
  bool terminal = tcgetattr(descriptor, &tty->Found) == 0;
  std::optional<pid_t> holder;
  if (terminal && claim == TtyClaim::Exclusive) holder = ClaimTty(*tty, path);
  if (holder && heldBy != nullptr) *heldBy = holder;
  if (holder || !terminal) {
    if (tty->MadeExclusive) ioctl(descriptor, TIOCNXCL);
    close(descriptor);
    LetLockGo(*tty);
    delete tty;
    return false;
  }
  tty->HasModemLines = ioctl(descriptor, TIOCMGET, &tty->FoundLines) == 0;
  tty->RescueSlot =
      KeepForRescue(descriptor, &tty->Found, tty->HasModemLines ? &tty->FoundLines : nullptr,
                    tty->MadeExclusive, tty->LockDescriptor >= 0 ? tty->LockPath.c_str() : nullptr);
  // Raw: every byte as it comes, nothing echoed, translated or taken as a signal; the speed,
  // the character format and the modem settings stay until the UART sets them.
  termios raw = tty->Found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | IUCLC | IMAXBEL | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(descriptor, TCSANOW, &raw);
  line.Ops = &TtyOps;
  line.State = tty;
  return true;
}

std::string TtyDeviceOf(int port) {
  std::string portName = "COM" + std::to_string(port);
  struct stat info {};
  if (lstat(portName.c_str(), &info) != 0) return "/dev/ttyS" + std::to_string(port - 1);
  return portName;
}

bool OpenTtyLine(int port, Line& line) {
  const std::string portName = "COM" + std::to_string(port);
  const std::string name = TtyDeviceOf(port);
  std::optional<ProcessId> heldBy;
  if (OpenTtyLineAt(name, line, TtyClaim::Exclusive, &heldBy)) return true;
  if (heldBy) LastHeldPort = HeldTtyPort{portName, DeviceOf(name), *heldBy};
  return false;
}

std::optional<HeldTtyPort> TakeHeldTtyPort() {
  return std::exchange(LastHeldPort, std::nullopt);
}
