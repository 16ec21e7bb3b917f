// The tty backend of the serial line on a real pseudo-terminal: raw bytes both ways, the
// divisor and line control as termios, a carrier while the far side holds the pty open, CTS
// while it takes bytes, and the settings put back on close; and the port the door's alone while
// it is open, by exclusive mode and the lock file.
#include "platform/line/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

// A pty pair: the far end the test holds, the near end the line opens, and the near end's path.
void MakePty(int& far, int& near, std::string& path) {
  ASSERT_EQ(openpty(&far, &near, nullptr, nullptr, nullptr), 0);
  char name[128];
  ASSERT_EQ(ttyname_r(near, name, sizeof name), 0);
  path = name;
}

class TtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakePty(far_, near_, path_));
    tcgetattr(near_, &before_);
    ASSERT_TRUE(OpenTtyLineAt(path_, line_));
  }
  void TearDown() override {
    if (line_.Ops != nullptr) line_.Ops->Close(line_.State);
    if (far_ >= 0) close(far_);
    close(near_);
  }

  std::string ReadFar() {
    std::string bytes;
    char buffer[4096];
    pollfd entry{far_, POLLIN, 0};
    while (poll(&entry, 1, 200) > 0) {
      ssize_t count = read(far_, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

  std::string ReceiveAll() {
    std::uint8_t buffer[256];
    std::string bytes;
    for (int tries = 0; tries < 50; ++tries) {
      ssize_t count = line_.Ops->Receive(line_.State, buffer, sizeof buffer);
      if (count > 0) bytes.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count));
      if (count <= 0 && !bytes.empty()) break;
      usleep(2000);
    }
    return bytes;
  }

  int far_ = -1;
  int near_ = -1;
  std::string path_;
  termios before_{};
  Line line_;
};

TEST_F(TtyLineTest, BytesPassBothWaysUntranslated) {
  const std::string bytes("\r\n\x03\x1a\x7f\xff\xb3 x", 9);
  ASSERT_EQ(write(far_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReceiveAll(), bytes);
  EXPECT_EQ(line_.Ops->Transmit(line_.State, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadFar(), bytes);
  EXPECT_EQ(ReadFar(), "") << "the line echoed";
}

TEST_F(TtyLineTest, DivisorAndLineControlBecomeTheTtysSpeedAndFormat) {
  struct Case {
    unsigned Divisor;
    std::uint8_t Lcr;
    speed_t Speed;
    tcflag_t Flags;  // of CSTOPB, PARODD, CMSPAR
  };
  const Case cases[] = {
      {96, 0x03, B1200, 0},
      {12, 0x1A, B9600, 0},
      {3, 0x0A, B38400, PARODD},
      {6, 0x3A, B19200, CMSPAR},
      {48, 0x2A, B2400, CMSPAR | PARODD},
      {48, 0x1E, B2400, CSTOPB},
      {1, 0x03, B115200, 0},
      {57600, 0x03, B50, 0},
  };
  // A pty keeps 8 bits without parity whatever it is told (Linux sets CS8 and clears PARENB on
  // every change), so the word length and the parity switch are a real port's to show.
  constexpr tcflag_t Watched = CSTOPB | PARODD | CMSPAR;
  for (const Case& c : cases) {
    line_.Ops->SetFormat(line_.State, c.Divisor, c.Lcr);
    termios now{};
    tcgetattr(near_, &now);
    EXPECT_EQ(cfgetospeed(&now), c.Speed) << c.Divisor;
    EXPECT_EQ(now.c_cflag & Watched, c.Flags) << std::hex << int{c.Lcr};
  }
}

TEST_F(TtyLineTest, CloseGivesTheTtyItsSettingsBack) {
  termios raw{};
  tcgetattr(near_, &raw);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  line_.Ops->SetFormat(line_.State, 3, 0x1A);
  line_.Ops->Close(line_.State);
  line_ = Line();
  termios after{};
  tcgetattr(near_, &after);
  EXPECT_TRUE(SameSettings(after, before_));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before_));
}

TEST_F(TtyLineTest, CarrierWhileTheFarSideHoldsThePtyOpen) {
  LineStatus status = line_.Ops->ReadStatus(line_.State);
  EXPECT_TRUE(status.Carrier);
  EXPECT_TRUE(status.ClearToSend);
  close(far_);
  far_ = -1;
  status = line_.Ops->ReadStatus(line_.State);
  EXPECT_FALSE(status.Carrier);
  std::uint8_t buffer[16];
  EXPECT_EQ(line_.Ops->Receive(line_.State, buffer, sizeof buffer), LineGone);
  // Gone for good: a wait does not watch it any more, so a dead line cannot spin the door.
  LineWait entries[2];
  int timeout = -1;
  EXPECT_EQ(line_.Ops->AddWaits(line_.State, entries, 2, true, true, &timeout), 0);
}

TEST_F(TtyLineTest, CtsWhileTheFarSideTakesBytes) {
  // The far side reads nothing: sooner or later the pty takes no more, and CTS falls.
  std::string chunk(4096, 'x');
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    line_.Ops->Transmit(line_.State, reinterpret_cast<const std::uint8_t*>(chunk.data()),
                        chunk.size());
    held = !line_.Ops->ReadStatus(line_.State).ClearToSend;
  }
  ASSERT_TRUE(held) << "CTS never fell";
  EXPECT_TRUE(line_.Ops->ReadStatus(line_.State).Carrier);
  // The kernel moves what the far side has room for anew in the background, so under load one
  // pause in the reading can come before the pty has passed everything on: read until it has.
  bool clear = false;
  for (int i = 0; i < 50 && !clear; ++i) {
    ReadFar();
    clear = line_.Ops->ReadStatus(line_.State).ClearToSend;
  }
  EXPECT_TRUE(clear) << "CTS did not rise once the far side read";
}

TEST(TtyLineOpen, WhatIsNoTtyDoesNotOpen) {
  ScratchDir directory;
  directory.WriteFile("COM3", "plain file");
  Line line;
  EXPECT_FALSE(OpenTtyLineAt((directory.Path() / "COM3").string(), line));
  EXPECT_FALSE(OpenTtyLineAt((directory.Path() / "missing").string(), line));
  EXPECT_EQ(line.Ops, nullptr);
}

std::string LockText(pid_t process) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(process));
  return text;
}

bool Exclusive(int descriptor) {
  int exclusive = 0;
  return ioctl(descriptor, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// A process id that was just in use and is free now.
pid_t GoneProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class TtyClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakePty(far_, near_, path_));
    lockFile_ = LockFileOf(path_);
    if (lockFile_.empty()) GTEST_SKIP() << "no lock folder on this machine";
  }
  void TearDown() override {
    for (Line& line : lines_)
      if (line.Ops != nullptr) line.Ops->Close(line.State);
    unlink(lockFile_.c_str());
    close(far_);
    close(near_);
  }

  bool Open(Line& line, std::optional<ProcessId>* heldBy = nullptr,
            TtyClaim claim = TtyClaim::Exclusive) {
    return OpenTtyLineAt(path_, line, claim, heldBy);
  }
  void WriteLock(const std::string& text) {
    FILE* file = std::fopen(lockFile_.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  std::string LockNow() { return ReadWholeFile(lockFile_).value_or("(none)"); }

  int far_ = -1;
  int near_ = -1;
  std::string path_;
  std::string lockFile_;
  Line lines_[2];
};

TEST_F(TtyClaimTest, ThePortIsTheDoorsAloneWhileItIsOpenAndFreeAgainAfterwards) {
  ASSERT_TRUE(Open(lines_[0]));
  EXPECT_EQ(LockNow(), LockText(getpid()));
  EXPECT_TRUE(Exclusive(near_));

  // A second opener (another node's door, as root, where TIOCEXCL holds nobody back) is
  // refused and told who holds the port; the first keeps it as it was.
  std::optional<ProcessId> heldBy;
  EXPECT_FALSE(Open(lines_[1], &heldBy));
  EXPECT_EQ(lines_[1].Ops, nullptr);
  EXPECT_EQ(heldBy, getpid());
  EXPECT_EQ(LockNow(), LockText(getpid()));
  EXPECT_TRUE(Exclusive(near_));

  lines_[0].Ops->Close(lines_[0].State);
  lines_[0] = Line();
  EXPECT_EQ(LockNow(), "(none)");
  EXPECT_FALSE(Exclusive(near_));
  EXPECT_TRUE(Open(lines_[1]));
}

TEST_F(TtyClaimTest, ALockFileWhoseProcessIsGoneIsTakenOver) {
  WriteLock(LockText(GoneProcess()));
  ASSERT_TRUE(Open(lines_[0]));
  EXPECT_EQ(LockNow(), LockText(getpid()));
}

// A serial program that only writes lock files holds the port while its process lives.
TEST_F(TtyClaimTest, ALockFileOfALiveProcessHoldsThePort) {
  const pid_t parent = getppid();
  WriteLock(LockText(parent));
  std::optional<ProcessId> heldBy;
  EXPECT_FALSE(Open(lines_[0], &heldBy));
  EXPECT_EQ(heldBy, parent);
  EXPECT_EQ(LockNow(), LockText(parent));
  EXPECT_FALSE(Exclusive(near_));
}

// A lock file that the door did not make is written over only when it is one: a hard link to
// another file (which a local user may make where protected_hardlinks is off) or a FIFO in its
// place holds the port as another program's, and nothing of it is changed.
TEST_F(TtyClaimTest, ALockFileThatIsAnotherFilesNameIsNeitherTruncatedNorTaken) {
  const std::string victim = lockFile_ + ".victim";
  const std::string content(105, 'v');
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a hard link");
    // A lock file that a program killed before this test left is no part of the case.
    unlink(lockFile_.c_str());
    if (fifo) {
      ASSERT_EQ(mkfifo(lockFile_.c_str(), 0644), 0);
    } else {
      FILE* file = std::fopen(victim.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(content.c_str(), file);
      std::fclose(file);
      ASSERT_EQ(link(victim.c_str(), lockFile_.c_str()), 0);
    }
    std::optional<ProcessId> heldBy;
    EXPECT_FALSE(Open(lines_[0], &heldBy));
    EXPECT_EQ(lines_[0].Ops, nullptr);
    EXPECT_EQ(heldBy, 0);
    EXPECT_FALSE(Exclusive(near_));
    if (!fifo) {
      EXPECT_EQ(ReadWholeFile(victim), content);
    }
    unlink(lockFile_.c_str());
    unlink(victim.c_str());
  }
}

// The BBS that opened the port and handed it over holds its lock itself.
TEST_F(TtyClaimTest, AHandedOverTtyIsNotClaimed) {
  WriteLock(LockText(getppid()));
  ASSERT_TRUE(Open(lines_[0], nullptr, TtyClaim::Handed));
  EXPECT_EQ(LockNow(), LockText(getppid()));
  EXPECT_FALSE(Exclusive(near_));
}

}  // namespace
