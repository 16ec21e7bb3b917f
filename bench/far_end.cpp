// The far end of a measured program's line.
#include "bench/far_end.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "bench/report.h"

namespace {

int MsLeft(std::int64_t deadlineNs) {
  return static_cast<int>(std::max<std::int64_t>(0, (deadlineNs - NowNs()) / 1000000));
}

void MakeRaw(int descriptor) {
  termios settings{};
  if (tcgetattr(descriptor, &settings) != 0) return;
  cfmakeraw(&settings);
  tcsetattr(descriptor, TCSANOW, &settings);
}

// In the child: the standard descriptors as the arrangement wants them (slave is the pty of
// stdin and stdout, or -1 for none), then the program; a failure ends the child with 127.
[[noreturn]] void ExecArranged(int slave, const Launch& launch, std::vector<char*>& argv) {
  if (slave >= 0) {
    if (login_tty(slave) != 0) _exit(127);
  } else {
    // No terminal at all, and a session of its own: no controlling terminal to fall back on.
    setsid();
    int nothing = open("/dev/null", O_RDWR);
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nothing, descriptor);
  }
  if (launch.How == Arrangement::RawPty) MakeRaw(STDIN_FILENO);
  if (launch.How == Arrangement::CallerLine || launch.How == Arrangement::RawPty) {
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
  }
  if (chdir(launch.Directory.c_str()) == 0) execv(launch.Program.c_str(), argv.data());
  _exit(127);
}

int OpenPty(int* far, int* near) {
  winsize size{};
  size.ws_row = ScreenRows;
  size.ws_col = ScreenColumns;
  if (openpty(far, near, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  fcntl(*far, F_SETFD, FD_CLOEXEC);
  return *near;
}

}  // namespace

FarEnd::FarEnd(const Launch& launch) : how_(launch.How) {
  int slave = -1;
  if (how_ == Arrangement::RemoteLine || how_ == Arrangement::RemoteNoTerminal) {
    // The line's device stays open here too, so that its far end reads as a line whose
    // caller is there before the door opens it and after the door has closed it.
    OpenPty(&master_, &device_);
    fcntl(device_, F_SETFD, FD_CLOEXEC);
    char name[128];
    if (ttyname_r(device_, name, sizeof name) != 0) throw std::runtime_error("ttyname failed");
    std::filesystem::create_symlink(name, launch.Directory / "COM1");
    if (how_ == Arrangement::RemoteLine) OpenPty(&console_, &slave);
  } else {
    OpenPty(&master_, &slave);
  }

  // Everything the child needs is made before the fork, so that the time from fork to the
  // first byte is the program's own.
  std::vector<std::string> arguments = launch.Arguments;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.Program.c_str()));
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  startedNs_ = NowNs();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    ExecArranged(slave, launch, argv);
  }
  if (slave >= 0) close(slave);
}

FarEnd::~FarEnd() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  close(master_);
  if (console_ >= 0) close(console_);
  if (device_ >= 0) close(device_);
}

std::string FarEnd::TakeRaw() {
  std::string taken;
  taken.swap(raw_);
  return taken;
}

void FarEnd::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void FarEnd::TakeConsoleOutput() {
  char buffer[8192];
  ssize_t count = read(console_, buffer, sizeof buffer);
  if (count > 0) consoleBytesRead_ += static_cast<std::uint64_t>(count);
}

bool FarEnd::ReadOnce(int timeoutMs) {
  pollfd watched[2] = {{master_, POLLIN, 0}, {console_, POLLIN, 0}};
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  // The console is read as it comes, so that it never holds the door up, but only the far end
  // of the line ends the wait.
  while (true) {
    if (poll(watched, 2, MsLeft(deadline)) <= 0) return false;
    if (watched[1].revents & POLLIN) TakeConsoleOutput();
    if (watched[0].revents & POLLIN) break;
    if (watched[0].revents != 0) return false;
    // A console that hung up stays out of the poll.
    if (watched[1].revents != 0 && !(watched[1].revents & POLLIN)) watched[1].fd = -1;
  }
  char buffer[8192];
  ssize_t count = read(master_, buffer, sizeof buffer);
  // The moment is taken before anything is done with the bytes.
  std::int64_t arrived = NowNs();
  if (count <= 0) return false;
  lastReadNs_ = arrived;
  if (firstByteNs_ == 0) firstByteNs_ = arrived;
  bytesRead_ += static_cast<std::uint64_t>(count);
  std::string_view bytes(buffer, static_cast<std::size_t>(count));
  raw_.append(bytes);
  if (how_ == Arrangement::LocalConsole)
    screen_.Feed(decoder_.Decode(bytes));
  else
    screen_.Feed(bytes);
  return true;
}

bool FarEnd::Reap(bool wait) {
  if (ended_) return true;
  int status = 0;
  if (waitpid(pid_, &status, wait ? 0 : WNOHANG) != pid_) return false;
  ended_ = true;
  return true;
}

bool FarEnd::ReadUntil(const std::function<bool(const FarEnd&)>& condition, int timeoutMs) {
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  while (!condition(*this)) {
    if (MsLeft(deadline) == 0) return false;
    if (!ReadOnce(std::min(MsLeft(deadline), 100)) && Reap(false) && !ReadOnce(0))
      return condition(*this);
  }
  return true;
}

bool FarEnd::Shows(std::string_view cp437Text) const {
  for (int row = 1; row <= ScreenRows; ++row) {
    if (screen_.RowText(row).find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

bool FarEnd::ReadUntilText(std::string_view cp437Text, int timeoutMs) {
  return ReadUntil([&](const FarEnd& end) { return end.Shows(cp437Text); }, timeoutMs);
}

void FarEnd::ReadUntilQuiet(int quietMs) {
  while (ReadOnce(quietMs)) {
  }
}

void FarEnd::ReadFor(int ms) {
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(ms) * 1000000;
  while (MsLeft(deadline) > 0) ReadOnce(MsLeft(deadline));
}

bool FarEnd::WaitForEnd(int timeoutMs) {
  std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
  while (!Reap(false)) {
    if (MsLeft(deadline) == 0) return false;
    ReadOnce(std::min(MsLeft(deadline), 50));
  }
  return true;
}
