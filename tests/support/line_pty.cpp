// The far end of a caller's line.
#include "tests/support/line_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

void WriteRemoteCallerNode(const ScratchDir& directory, const std::string& speed) {
  WriteCallerNode(directory, {.Port = "COM1", .Speed = speed});
}

std::string LockFileOf(const std::string& devicePath) {
  std::string name = std::filesystem::weakly_canonical(devicePath).string();
  name.erase(0, name.rfind("/dev/", 0) == 0 ? 5 : 0);
  std::replace(name.begin(), name.end(), '/', '_');
  for (const char* directory : {"/run/lock", "/var/lock"}) {
    if (std::filesystem::is_directory(directory)) return std::string(directory) + "/LCK.." + name;
  }
  return {};
}

bool ScreenShows(const ScreenModel& screen, std::string_view cp437Text) {
  for (int row = 1; row <= ScreenRows; ++row) {
    if (screen.RowText(row).find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

LinePty::LinePty(const std::filesystem::path& directory, int port) {
  if (openpty(&far_, &device_, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(far_, F_SETFD, FD_CLOEXEC);
  fcntl(device_, F_SETFD, FD_CLOEXEC);
  char name[128];
  if (ttyname_r(device_, name, sizeof name) != 0) throw std::runtime_error("ttyname failed");
  devicePath_ = name;
  tcgetattr(device_, &settingsBefore_);
  std::filesystem::create_symlink(devicePath_, directory / ("COM" + std::to_string(port)));
}

LinePty::~LinePty() {
  if (far_ >= 0) close(far_);
  close(device_);
}

void LinePty::Send(std::string_view bytes) {
  while (!bytes.empty() && far_ >= 0) {
    ssize_t written = write(far_, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool LinePty::ReadSome(int timeoutMs) {
  if (far_ < 0) return false;
  pollfd readable{far_, POLLIN, 0};
  if (poll(&readable, 1, timeoutMs) <= 0 || !(readable.revents & POLLIN)) return false;
  char buffer[8192];
  ssize_t count = read(far_, buffer, sizeof buffer);
  if (count <= 0) return false;
  std::string_view bytes(buffer, static_cast<std::size_t>(count));
  received_.append(bytes);
  screen_.Feed(bytes);
  return true;
}

bool LinePty::WaitUntil(const std::function<bool(const ScreenModel&)>& condition, int timeoutMs) {
  std::int64_t deadline = TestClockMs() + timeoutMs;
  while (!condition(screen_)) {
    std::int64_t left = deadline - TestClockMs();
    if (left <= 0) return false;
    ReadSome(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
  return true;
}

bool LinePty::WaitForText(std::string_view cp437Text, int timeoutMs) {
  return WaitUntil([&](const ScreenModel& screen) { return ScreenShows(screen, cp437Text); },
                   timeoutMs);
}

void LinePty::ReadFor(int milliseconds) {
  std::int64_t deadline = TestClockMs() + milliseconds;
  for (std::int64_t left = milliseconds; left > 0; left = deadline - TestClockMs())
    ReadSome(static_cast<int>(left));
}

void LinePty::HangUp() {
  if (far_ >= 0) close(far_);
  far_ = -1;
}

termios LinePty::Settings() const {
  termios settings{};
  tcgetattr(device_, &settings);
  return settings;
}
