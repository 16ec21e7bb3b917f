// The pty harness of the end-to-end tests.
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/files/files.h"

namespace {

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int MsLeft(std::int64_t deadline) {
  return static_cast<int>(std::max<std::int64_t>(0, deadline - NowMs()));
}

ProgramEnd EndOf(int status) {
  ProgramEnd end;
  if (WIFEXITED(status)) {
    end.Exited = true;
    end.Code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.Signal = WTERMSIG(status);
  }
  return end;
}

// The argument vector of execv: the program, then its arguments.
std::vector<char*> ArgumentVector(const std::string& program, std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child: into the directory and on with the program; a failure ends the child with 127.
[[noreturn]] void ExecIn(const std::filesystem::path& directory, const std::string& program,
                         std::vector<char*>& argv) {
  if (chdir(directory.c_str()) == 0) execv(program.c_str(), argv.data());
  _exit(127);
}

// The end of a child when it has ended; waits for it at most until the deadline.
std::optional<ProgramEnd> ReapUntil(pid_t pid, std::int64_t deadline) {
  while (true) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return EndOf(status);
    if (MsLeft(deadline) == 0) return std::nullopt;
    usleep(10000);
  }
}

}  // namespace

std::int64_t TestClockMs() {
  return NowMs();
}

std::optional<ProgramEnd> WaitForProcess(pid_t pid, int timeoutMs) {
  return ReapUntil(pid, NowMs() + timeoutMs);
}

PtySession::PtySession(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory, int rows, int columns,
                       std::string_view typedAhead)
    : terminal_(rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &settingsBefore_);
  errorFile_ = directory / ".stderr";
  // Into the terminal's input queue before the program runs; the terminal echoes it.
  Send(typedAhead);

  std::vector<std::string> argumentCopies = arguments;
  std::vector<char*> argv = ArgumentVector(program, argumentCopies);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave_) != 0) _exit(127);
    int error = open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (error >= 0) {
      dup2(error, STDERR_FILENO);
      close(error);
    }
    ExecIn(directory, program, argv);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !end_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  close(master_);
  close(slave_);
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtySession::SendSignal(int number) {
  if (pid_ > 0 && !end_) kill(pid_, number);
}

bool PtySession::ReadSome(int timeoutMs) {
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, timeoutMs) <= 0 || !(readable.revents & POLLIN)) return false;
  char buffer[4096];
  ssize_t count = read(master_, buffer, sizeof buffer);
  if (count <= 0) return false;
  terminal_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  return true;
}

bool PtySession::Reap(bool wait) {
  if (end_) return true;
  int status = 0;
  pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (done != pid_) return false;
  end_ = EndOf(status);
  return true;
}

bool PtySession::WaitUntil(const std::function<bool(const TerminalReader&)>& condition,
                           int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  while (!condition(terminal_)) {
    if (MsLeft(deadline) == 0) return false;
    // A program that ended has nothing more to draw once its output is read.
    if (!ReadSome(std::min(MsLeft(deadline), 50)) && Reap(false) && !ReadSome(0))
      return condition(terminal_);
  }
  return true;
}

bool PtySession::WaitForText(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&](const TerminalReader& shown) { return shown.Find(cp437Text); }, timeoutMs);
}

bool PtySession::WaitForTextGone(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&](const TerminalReader& shown) { return !shown.Find(cp437Text); }, timeoutMs);
}

void PtySession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  terminal_.Resize(rows);
}

std::optional<ProgramEnd> PtySession::WaitForEnd(int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  while (!Reap(false)) {
    if (MsLeft(deadline) == 0) return std::nullopt;
    ReadSome(std::min(MsLeft(deadline), 50));
  }
  // The slave stays open here, so everything the program wrote is still to be read.
  while (ReadSome(0)) {
  }
  return end_;
}

std::optional<ProgramEnd> PtySession::WaitForEndUnread(int timeoutMs) {
  if (!end_) end_ = ReapUntil(pid_, NowMs() + timeoutMs);
  return end_;
}

bool PtySession::WaitForStop(int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  while (!end_) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_ && WIFSTOPPED(status)) return true;
    if (done == pid_) end_ = EndOf(status);
    if (MsLeft(deadline) == 0) return false;
    ReadSome(std::min(MsLeft(deadline), 20));
  }
  return false;
}

pid_t PtySession::ForegroundGroup() const {
  pid_t group = -1;
  ioctl(master_, TIOCGPGRP, &group);
  return group;
}

void PtySession::SetSettings(const termios& settings) {
  tcsetattr(slave_, TCSANOW, &settings);
}

int PtySession::SharedFileFlags() const {
  return fcntl(slave_, F_GETFL);
}

termios PtySession::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

std::string PtySession::ErrorOutput() const {
  return ReadWholeFile(errorFile_.string()).value_or("");
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

namespace {

// Starts the program with stdout into a new pipe (of the size given, or the system's own for
// 0), and stdin from /dev/null or, given a script, from a pipe that holds it: its process and
// the output pipe's reading end.
std::pair<pid_t, int> StartIntoPipe(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::filesystem::path& directory, int pipeSize,
                                    std::optional<std::string_view> script = std::nullopt) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipeSize > 0) fcntl(output[1], F_SETPIPE_SZ, pipeSize);
  int input[2] = {-1, -1};
  // A script of a few lines fits the pipe's buffer, so it is all written before the run.
  if (script && (pipe2(input, O_CLOEXEC) != 0 || write(input[1], script->data(), script->size()) !=
                                                     static_cast<ssize_t>(script->size())))
    throw std::runtime_error("the script does not fit a pipe");
  std::vector<std::string> argumentCopies = arguments;
  std::vector<char*> argv = ArgumentVector(program, argumentCopies);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A session of its own: no controlling terminal to fall back on.
    setsid();
    int source = script ? input[0] : open("/dev/null", O_RDONLY);
    dup2(source, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    ExecIn(directory, program, argv);
  }
  close(output[1]);
  if (script) {
    close(input[0]);
    close(input[1]);
  }
  return {pid, output[0]};
}

// What the program writes until it ends, and how it ended.
DetachedRun CollectRun(pid_t pid, int outputEnd, int timeoutMs) {
  DetachedRun run;
  std::int64_t deadline = NowMs() + timeoutMs;
  char buffer[4096];
  while (MsLeft(deadline) > 0) {
    pollfd readable{outputEnd, POLLIN, 0};
    if (poll(&readable, 1, MsLeft(deadline)) <= 0) break;
    ssize_t count = read(outputEnd, buffer, sizeof buffer);
    if (count <= 0) break;  // the program closed its stdout: it ended
    run.Output.append(buffer, static_cast<std::size_t>(count));
  }
  close(outputEnd);
  int status = 0;
  if (waitpid(pid, &status, MsLeft(deadline) > 0 ? 0 : WNOHANG) == pid) {
    run.End = EndOf(status);
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return run;
}

}  // namespace

DetachedRun RunWithoutTerminal(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory, int timeoutMs) {
  auto [pid, outputEnd] = StartIntoPipe(program, arguments, directory, 0);
  return CollectRun(pid, outputEnd, timeoutMs);
}

DetachedRun RunWithScript(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory, std::string_view script,
                          int timeoutMs) {
  auto [pid, outputEnd] = StartIntoPipe(program, arguments, directory, 0, script);
  return CollectRun(pid, outputEnd, timeoutMs);
}

UnreadPipeSession::UnreadPipeSession(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::filesystem::path& directory) {
  // The smallest pipe there is, so that one screen fills it.
  std::tie(pid_, output_) = StartIntoPipe(program, arguments, directory, 4096);
}

UnreadPipeSession::~UnreadPipeSession() {
  if (pid_ > 0 && !end_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(output_);
}

bool UnreadPipeSession::WaitUntilFilled(int timeoutMs) {
  std::int64_t deadline = NowMs() + timeoutMs;
  int size = fcntl(output_, F_GETPIPE_SZ);
  while (true) {
    int waiting = 0;
    if (ioctl(output_, FIONREAD, &waiting) == 0 && waiting > size / 2) return true;
    if (MsLeft(deadline) == 0) return false;
    usleep(10000);
  }
}

void UnreadPipeSession::SendSignal(int number) {
  if (pid_ > 0 && !end_) kill(pid_, number);
}

std::optional<ProgramEnd> UnreadPipeSession::WaitForEnd(int timeoutMs) {
  if (!end_) end_ = ReapUntil(pid_, NowMs() + timeoutMs);
  return end_;
}
