// The choice of the caller's line on real descriptors: an option's socket, DOOR32.SYS's handle
// only when it is what the file says and not the door's own, the node's COM port otherwise, and
// the telnet and UTF-8 layers that the options ask for on top.
#include "door/startup/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/startup/door_options.h"
#include "door/startup/drop_file.h"
#include "tests/support/host_session.h"
#include "tests/support/scratch_dir.h"

namespace {

// Whether nothing has come on a descriptor within a short while.
bool Silent(int descriptor) {
  pollfd entry{descriptor, POLLIN, 0};
  return poll(&entry, 1, 100) == 0;
}

class CallerLine : public testing::Test {
 protected:
  void SetUp() override {
    DoorOptions = DoorOptionFields();
    DropFileConnection = DropFileConnectionFields();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    ASSERT_EQ(pipe(pipe_), 0);
    // The node's COM1, as a sysop links it: a pty here, so that the test sees what reaches it.
    ASSERT_EQ(openpty(&comMaster_, &comSlave_, nullptr, nullptr, nullptr), 0);
    std::filesystem::create_symlink(ttyname(comSlave_), dir_.Path() / "COM1");
  }
  void TearDown() override {
    if (line_.Ops != nullptr) line_.Ops->Close(line_.State);
    for (int descriptor : {sockets_[0], sockets_[1], pipe_[0], pipe_[1], comMaster_, comSlave_})
      close(descriptor);
    DoorOptions = DoorOptionFields();
    DropFileConnection = DropFileConnectionFields();
  }

  void NameInDoor32(long long commType, long long handle) {
    DropFileConnection.Named = true;
    DropFileConnection.CommType = commType;
    DropFileConnection.Handle = handle;
  }

  // Opens the line behind COM1 and sends the bytes: where they arrive tells which line it is.
  void OpenAndSend(std::string_view bytes) {
    ASSERT_TRUE(OpenCallerLine(1, line_));
    ASSERT_EQ(line_.Ops->Transmit(line_.State, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  ScratchDir dir_;
  int sockets_[2] = {-1, -1};  // the door's end, and the caller's
  int pipe_[2] = {-1, -1};
  int comMaster_ = -1;
  int comSlave_ = -1;
  Line line_;
};

TEST_F(CallerLine, TheNodesPortWhenNothingHandsALineOver) {
  EXPECT_FALSE(CallerLineHandedOver());
  OpenAndSend("board");
  EXPECT_EQ(ReadWithin(comMaster_), "board");
}

TEST_F(CallerLine, TheSocketThatTheOptionNames) {
  DoorOptions.Line = LineKind::Socket;
  DoorOptions.SocketDescriptor = sockets_[0];
  // The option wins over whatever the drop file claims.
  NameInDoor32(2, pipe_[0]);
  EXPECT_TRUE(CallerLineHandedOver());
  OpenAndSend("board");
  EXPECT_EQ(ReadWithin(sockets_[1]), "board");
  EXPECT_TRUE(Silent(comMaster_));
}

TEST_F(CallerLine, Door32SysHandleOnlyWhenItIsWhatTheFileSays) {
  struct Claim {
    const char* Name;
    long long CommType;
    long long Handle;
    bool Trusted;
  };
  const Claim claims[] = {
      {"a telnet socket", 2, sockets_[0], true},
      {"a socket under comm type 0", 0, sockets_[0], false},
      {"a pipe called a socket", 2, pipe_[0], false},
      {"a handle that is not open", 2, 999999, false},
      {"no handle", 2, -1, false},
      {"the door's standard input", 2, STDIN_FILENO, false},
      {"the door's standard error", 2, STDERR_FILENO, false},
      {"a huge handle", 2, 1LL << 40, false},
      {"a socket called serial", 1, sockets_[0], false},
  };
  for (const Claim& claim : claims) {
    NameInDoor32(claim.CommType, claim.Handle);
    EXPECT_EQ(CallerLineHandedOver(), claim.Trusted) << claim.Name;
    OpenAndSend(claim.Name);
    int reached = claim.Trusted ? sockets_[1] : comMaster_;
    EXPECT_EQ(ReadWithin(reached), claim.Name);
    EXPECT_TRUE(Silent(claim.Trusted ? comMaster_ : sockets_[1])) << claim.Name;
    line_.Ops->Close(line_.State);
    line_ = Line();
  }
}

TEST_F(CallerLine, ASerialHandleIsTheTtyItNames) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  NameInDoor32(1, slave);
  EXPECT_TRUE(CallerLineHandedOver());
  OpenAndSend("serial");
  EXPECT_EQ(ReadWithin(master), "serial");
  line_.Ops->Close(line_.State);
  line_ = Line();
  close(master);
  close(slave);
}

TEST_F(CallerLine, TelnetAndUtf8StandOnTheLineTheOptionsAskFor) {
  DoorOptions.Line = LineKind::Socket;
  DoorOptions.SocketDescriptor = sockets_[0];
  DoorOptions.Telnet = true;
  DoorOptions.Utf8 = true;
  OpenAndSend("\xc4\xff");
  const std::string offer("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);
  // 0xFF is the code page's non-breaking space, which UTF-8 carries as two bytes.
  EXPECT_EQ(ReadWithin(sockets_[1]), offer + "\xe2\x94\x80\xc2\xa0");
}

}  // namespace
