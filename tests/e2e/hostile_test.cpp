// The real door against what a hostile caller, a local user, a crashing node or a sysop's slip
// leaves it: a caller who floods keys over a socket, links that lead nowhere or belong to another
// user, stores killed half-way, a read-only player file, a line the door may not open anew.
// Each ends the visit by design, or as the file error it is, with the files as they were.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/caller_node.h"
#include "tests/support/host_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string Harness = DOOR_HARNESS_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";
// A user of this machine who is neither the tests' user nor root.
constexpr uid_t OtherUser = 4321;

class HostileDoor : public testing::Test {
 protected:
  void SetUp() override {
    node_.WriteFile("tolvex1.cfg", ScratchDir::DosLines(
                                       {"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
    WriteDoor32(60);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitForProcess(pid_);
    }
  }

  void WriteDoor32(int minutes) {
    node_.WriteFile("door32.sys", "2\n-1\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n" +
                                      std::to_string(minutes) + "\n1\n1\n");
  }

  // The door (or the harness, with its options first) on a TCP connection of the loopback
  // that it inherits as descriptor 5; the caller holds the other end.
  void StartOnSocket(const std::string& program, std::vector<std::string> arguments) {
    auto [listener, port] = ListenOnLoopback();
    int caller = ConnectToLoopback(port);
    int door = AcceptConnection(listener);
    close(listener);
    ASSERT_GE(caller, 0);
    ASSERT_GE(door, 0);
    for (const char* option : {"1", "--socket", "5"}) arguments.emplace_back(option);
    pid_ = LaunchDoor({program, arguments, node_.Path(), -1, -1, -1, {{5, door}}, -1});
    close(door);
    caller_.emplace(caller);
  }

  // How the door ended within the timeout; one still running then is killed, and nothing.
  std::optional<ProgramEnd> AwaitEnd(int timeoutMs = PtyTimeoutMs) {
    return AwaitDoorEnd(pid_, timeoutMs);
  }

  void ExpectEndsWith(int code, int timeoutMs = PtyTimeoutMs) {
    std::optional<ProgramEnd> end = AwaitEnd(timeoutMs);
    ASSERT_TRUE(end) << "the door did not end\n" << caller_->Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, code) << caller_->Dump();
  }

  std::optional<std::string> File(const std::string& name) {
    return ReadWholeFile((node_.Path() / name).string());
  }

  ScratchDir node_;
  pid_t pid_ = -1;
  std::optional<CallerEnd> caller_;
};

// A caller at the menu who sends keys without a pause, as fast as the socket takes them, is
// ended when the time is up as one who sends nothing would be. The door's clock stands eight
// seconds before a minute's turn, with one minute left: the turn ends the visit.
TEST_F(HostileDoor, ACallerWhoFloodsKeysIsEndedAtTheTimeLimit) {
  WriteDoor32(3);
  const long long offset = 52 - static_cast<long long>(std::time(nullptr) % 60);
  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Harness, {"--clock-offset=" + std::to_string(offset)}));
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  // The socket's buffer is kept full, so that a key always waits for the door.
  const std::string flood(65536, 'x');
  bool timeUp = false;
  for (std::int64_t until = TestClockMs() + PtyTimeoutMs; !timeUp && TestClockMs() < until;) {
    while (send(caller_->Descriptor(), flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >
           0) {
    }
    caller_->ReadFor(1);
    timeUp = caller_->Screen().RowText(22).find("Sorry. Time is up!") != std::string::npos;
  }
  EXPECT_TRUE(timeUp) << caller_->Dump();
  ExpectEndsWith(0);
}

// A host that runs its doors as a user of their own, on a pty that user may not open: the door
// cannot open the line anew, which is a file error with its number, not a caller who hung up.
TEST_F(HostileDoor, ALineTheDoorMayNotOpenAnewIsAFileErrorAndNoHangUp) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may run the door as another user";
  ASSERT_EQ(chmod(node_.Path().c_str(), 0777), 0);
  const CookedPtyDoor door = LaunchOnCookedPty(Door, {"1", "--stdio"}, node_.Path(), OtherUser);
  pid_ = door.Pid;
  caller_.emplace(door.Master);
  ExpectEndsWith(EACCES);
  close(door.Slave);
  EXPECT_EQ(File("tolvex.log").value_or("").find("carrier dropped"), std::string::npos);
}

}  // namespace
