// The far end of a caller's serial line in the end-to-end tests: a pseudo-terminal whose
// device side the door opens as its COM port (a link COMn in the node's directory) and whose
// other side the test holds, as a caller's terminal program would, with an ANSI screen of what
// arrived there.
#pragma once

#include <termios.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text/screen_model.h"
#include "tests/support/pty_session.h"

class LinePty {
 public:
  // Makes the pty and links directory/COMn to its device.
  LinePty(const std::filesystem::path& directory, int port = 1);
  ~LinePty();
  LinePty(const LinePty&) = delete;
  LinePty& operator=(const LinePty&) = delete;

  // The device's path, as the door opens it.
  const std::string& DevicePath() const { return devicePath_; }
  // Types bytes at the caller's terminal.
  void Send(std::string_view bytes);
  // Reads what arrives until the condition holds; false when the timeout passes first.
  bool WaitUntil(const std::function<bool(const ScreenModel&)>& condition,
                 int timeoutMs = PtyTimeoutMs);
  bool WaitForText(std::string_view cp437Text, int timeoutMs = PtyTimeoutMs);
  // Reads what arrives within the time given.
  void ReadFor(int milliseconds);
  // The caller hangs up: the far side closes.
  void HangUp();

  const ScreenModel& Screen() const { return screen_; }
  // Every byte that arrived, and how many reads it took.
  const std::string& Received() const { return received_; }
  // The device's settings now (the test keeps it open too), and before the door ran.
  termios Settings() const;
  const termios& SettingsBefore() const { return settingsBefore_; }

 private:
  bool ReadSome(int timeoutMs);

  int far_ = -1;
  int device_ = -1;
  std::string devicePath_;
  termios settingsBefore_{};
  ScreenModel screen_;
  std::string received_;
};

class ScratchDir;
// Writes node 1's configuration (COM1, rate as the caller's) and a drop file for a remote caller,
// JANE DOE, at the speed text given ("2400 BAUD,N,8,1").
void WriteRemoteCallerNode(const ScratchDir& directory, const std::string& speed);

// The lock file that serial programs look for, for the pty device at a path: LCK..pts_N in the
// first lock folder there is; empty when there is none.
std::string LockFileOf(const std::string& devicePath);

// Whether the screen shows the code page 437 text somewhere.
bool ScreenShows(const ScreenModel& screen, std::string_view cp437Text);
