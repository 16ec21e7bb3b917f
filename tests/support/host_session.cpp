// The test host: the door started with the descriptors a host would give it, and the caller's
// end read as the caller's terminal reads it.
#include "tests/support/host_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/text/cp437.h"
#include "tests/support/line_pty.h"

namespace {

int MsLeft(std::int64_t deadline) {
  return static_cast<int>(std::max<std::int64_t>(0, deadline - TestClockMs()));
}

// In the child: the descriptor as the number given, or /dev/null for -1.
void PlaceDescriptor(int from, int number) {
  if (from < 0) from = open("/dev/null", O_RDWR);
  if (from != number) dup2(from, number);
  // Inherited: whatever the test had set, the door gets it open.
  fcntl(number, F_SETFD, 0);
}

[[noreturn]] void ExecProgram(const std::string& program,
                              const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(program.c_str(), argv.data());
  _exit(127);
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

pid_t LaunchDoor(const DoorLaunch& launch) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  if (launch.ControllingTerminal >= 0) {
    setsid();
    ioctl(launch.ControllingTerminal, TIOCSCTTY, 0);
  }
  // The inherited ones first, at numbers above the standard three, then the standard ones.
  for (const auto& [number, from] : launch.Inherited) PlaceDescriptor(from, number);
  PlaceDescriptor(launch.Input, STDIN_FILENO);
  PlaceDescriptor(launch.Output, STDOUT_FILENO);
  PlaceDescriptor(launch.Error, STDERR_FILENO);
  if (chdir(launch.Directory.c_str()) != 0) _exit(127);
  if (launch.User &&
      (setgroups(0, nullptr) != 0 || setgid(*launch.User) != 0 || setuid(*launch.User) != 0))
    _exit(126);
  ExecProgram(launch.Program, launch.Arguments);
}

std::optional<ProgramEnd> AwaitDoorEnd(pid_t& pid, int timeoutMs) {
  std::optional<ProgramEnd> end = WaitForProcess(pid, timeoutMs);
  if (!end) {
    kill(pid, SIGKILL);
    WaitForProcess(pid);
  }
  pid = -1;
  return end;
}

CallerEnd::CallerEnd(int descriptor, bool utf8) : descriptor_(descriptor), utf8_(utf8) {}

CallerEnd::~CallerEnd() {
  Close();
}

void CallerEnd::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

void CallerEnd::Send(std::string_view bytes) {
  while (!bytes.empty() && descriptor_ >= 0) {
    ssize_t written = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == ENOTSOCK) written = write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool CallerEnd::ReadSome(int timeoutMs) {
  if (closed_ || descriptor_ < 0) return false;
  pollfd readable{descriptor_, POLLIN, 0};
  if (poll(&readable, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t count = read(descriptor_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (count <= 0) {
    closed_ = true;
    return false;
  }
  std::string_view bytes(buffer, static_cast<std::size_t>(count));
  received_.append(bytes);
  if (utf8_)
    reader_.Feed(bytes);
  else
    screen_.Feed(bytes);
  return true;
}

bool CallerEnd::WaitUntil(const std::function<bool(const ScreenModel&)>& condition, int timeoutMs) {
  std::int64_t deadline = TestClockMs() + timeoutMs;
  while (!condition(Screen())) {
    if (MsLeft(deadline) == 0 || closed_) return false;
    ReadSome(std::min(MsLeft(deadline), 50));
  }
  return true;
}

bool CallerEnd::WaitForText(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&](const ScreenModel& screen) { return ScreenShows(screen, cp437Text); },
                   timeoutMs);
}

bool CallerEnd::WaitForTextGone(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&](const ScreenModel& screen) { return !ScreenShows(screen, cp437Text); },
                   timeoutMs);
}

bool CallerEnd::WaitForClose(int timeoutMs) {
  std::int64_t deadline = TestClockMs() + timeoutMs;
  while (!closed_ && MsLeft(deadline) > 0) ReadSome(std::min(MsLeft(deadline), 50));
  return closed_;
}

void CallerEnd::ReadFor(int milliseconds) {
  std::int64_t deadline = TestClockMs() + milliseconds;
  while (!closed_ && MsLeft(deadline) > 0) ReadSome(std::min(MsLeft(deadline), 50));
}

std::string CallerEnd::Dump() const {
  std::string text;
  for (int row = 1; row <= ScreenRows; ++row) text += Cp437TextToUtf8(Screen().RowText(row)) + "\n";
  return text;
}

void SetCookedDefaults(int terminal) {
  termios cooked{};
  tcgetattr(terminal, &cooked);
  cooked.c_iflag |= ICRNL | ISTRIP;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  tcsetattr(terminal, TCSANOW, &cooked);
}

CookedPtyDoor LaunchOnCookedPty(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory, std::optional<uid_t> user) {
  CookedPtyDoor door;
  if (openpty(&door.Master, &door.Slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  SetCookedDefaults(door.Slave);
  tcgetattr(door.Slave, &door.Cooked);
  fcntl(door.Master, F_SETFD, FD_CLOEXEC);
  door.Pid = LaunchDoor(
      {program, arguments, directory, door.Slave, door.Slave, door.Slave, {}, door.Slave, user});
  return door;
}

std::string ReadWithin(int descriptor, int timeoutMs) {
  pollfd entry{descriptor, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) <= 0) return "";
  char buffer[4096];
  ssize_t count = read(descriptor, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "";
}

PtyProgram LaunchInPty(const std::string& program, const std::vector<std::string>& arguments,
                       int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  PtyProgram launched;
  launched.Pid = forkpty(&launched.Master, nullptr, nullptr, &size);
  if (launched.Pid < 0) throw std::runtime_error("forkpty failed");
  if (launched.Pid == 0) ExecProgram(program, arguments);
  fcntl(launched.Master, F_SETFD, FD_CLOEXEC);
  return launched;
}

std::pair<int, int> ListenOnLoopback() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = Loopback(0);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0)
    throw std::runtime_error("no loopback listener");
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return {listener, ntohs(address.sin_port)};
}

int ConnectToLoopback(int port) {
  int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return connection;
  close(connection);
  return -1;
}

int AcceptConnection(int listener, int timeoutMs) {
  pollfd waiting{listener, POLLIN, 0};
  if (poll(&waiting, 1, timeoutMs) != 1) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int FreeLoopbackPort() {
  auto [listener, port] = ListenOnLoopback();
  close(listener);
  return port;
}

bool WaitForListener(int port, int timeoutMs) {
  // /proc/net/tcp and tcp6 list the local address as hex address:port, and state 0A for LISTEN.
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::int64_t deadline = TestClockMs() + timeoutMs;
  while (MsLeft(deadline) > 0) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      std::ifstream entries(table);
      std::string line;
      while (std::getline(entries, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted)
          return true;
      }
    }
    poll(nullptr, 0, 20);
  }
  return false;
}
