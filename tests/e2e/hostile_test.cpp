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

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "tests/support/standings_files.h"
#include "tests/support/whole_game.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string Harness = DOOR_HARNESS_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";
// A user of this machine who is neither the tests' user nor root.
constexpr uid_t OtherUser = 4321;

// Today as the door dates a record, mm-dd-yyyy.
std::string TodayDate() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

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

  // The caller plays a game and leaves; whether the farewell came, each step after the game
  // waited for as long as given.
  bool PlayAndLeave(int timeoutMs = PtyTimeoutMs) {
    auto send = [&](std::string_view keys) { caller_->Send(keys); };
    auto waitUntil = [&](const std::function<bool(const ScreenModel&)>& condition) {
      return caller_->WaitUntil(condition);
    };
    auto waitBriefly = [&](const std::function<bool(const ScreenModel&)>& condition) {
      return caller_->WaitUntil(condition, timeoutMs);
    };
    return caller_->WaitForText(MenuLine) && PlayWholeGame(send, waitUntil) &&
           LeaveAfterTheGame(send, waitBriefly);
  }

  // The names in the node's directory.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(node_.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

// A sysop links the lock file or the log to a folder that does not exist yet: the door does not
// spin on it. The lock file's link is a file error at the admission, with its number; the log's
// is a log that cannot be written, and a hang-up still frees the node.
TEST_F(HostileDoor, ALinkThatLeadsNowhereIsAnErrorAndNoSpin) {
  std::filesystem::create_symlink("locks/tolvex.lck", node_.Path() / "tolvex.lck");
  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Door, {}));
  ExpectEndsWith(ENOENT);
  std::filesystem::remove(node_.Path() / "tolvex.lck");

  std::filesystem::create_symlink("logs/tolvex.log", node_.Path() / "tolvex.log");
  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Door, {}));
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Close();
  ExpectEndsWith(0);
  EXPECT_FALSE(std::filesystem::exists(node_.Path() / "logs"));
}

// A member of the nodes' group links a bulletin to another user's file: the door does not
// follow a link of anyone but its own user or root, so the file stays as it was and the door
// ends with the file error.
TEST_F(HostileDoor, ABulletinLinkedByAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a link to another user";
  node_.WriteFile("victim/.bashrc", "the victim's own lines\n");
  const std::filesystem::path link = node_.Path() / "DaDave.asc";
  std::filesystem::create_symlink("victim/.bashrc", link);
  ASSERT_EQ(lchown(link.c_str(), OtherUser, static_cast<gid_t>(-1)), 0);
  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Door, {}));
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Send("qn");
  ExpectEndsWith(EACCES);
  EXPECT_EQ(File("victim/.bashrc"), "the victim's own lines\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A sysop freezes the standings with chmod a-w: the caller's game is not stored, the door ends
// with the file error, and the file is left as it was.
TEST_F(HostileDoor, AReadOnlyPlayerFileFreezesTheStandings) {
  const std::string frozen = RecordBytes({"LEADER L", TodayDate(), "9000"});
  node_.WriteFile("tolvex.dat", frozen);
  ASSERT_EQ(chmod((node_.Path() / "tolvex.dat").c_str(), 0444), 0);
  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Door, {}));
  EXPECT_FALSE(PlayAndLeave(3000));
  // The caller is told before the line goes quiet.
  EXPECT_TRUE(
      caller_->WaitForText("Sorry, the game met a file error and must end; please tell the sysop."))
      << caller_->Dump();
  ExpectEndsWith(EACCES);
  EXPECT_EQ(File("tolvex.dat"), frozen);
}

// Stores killed in the middle leave their new files beside the player file and the bulletins.
// Once they are old, the next store of each file removes them; a new file of this moment, which
// another node may be writing, stays, and so does every other file.
TEST_F(HostileDoor, StrayFilesOfKilledStoresAreRemovedOnceOld) {
  const std::string leader = RecordBytes({"LEADER L", TodayDate(), "9000"});
  // A write that is interrupted for ever keeps the door in the store until it is killed; the
  // caller's game of the day goes with the file each time.
  for (const char* stuck : {"file:tolvex.dat,1,EINTR,every", "file:DaDave.ans,1,EINTR,every"}) {
    SCOPED_TRACE(stuck);
    node_.WriteFile("tolvex.dat", leader);
    ASSERT_NO_FATAL_FAILURE(StartOnSocket(Harness, {std::string("--fault=") + stuck}));
    PlayAndLeave(2000);
    kill(pid_, SIGKILL);
    AwaitEnd();
  }
  std::vector<std::string> strays;
  for (const std::string& name : Entries())
    for (const std::string base : {"tolvex.dat.", "DaDave.ans."})
      if (name.rfind(base, 0) == 0 && name.size() == base.size() + 8) strays.push_back(name);
  ASSERT_EQ(strays.size(), 2u) << testing::PrintToString(Entries());
  const timeval anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const std::string& name : strays)
    ASSERT_EQ(utimes((node_.Path() / name).c_str(), anHourAgo), 0);
  node_.WriteFile("DaDave.asc.fresh000", "being written");
  node_.WriteFile("tolvex.dat", leader);

  ASSERT_NO_FATAL_FAILURE(StartOnSocket(Door, {}));
  ASSERT_TRUE(PlayAndLeave()) << caller_->Dump();
  ExpectEndsWith(0);
  for (const std::string& name : strays) EXPECT_FALSE(File(name)) << name;
  EXPECT_TRUE(File("DaDave.asc.fresh000"));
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

  // A node that cannot start there is still refused and logged as such.
  const CookedPtyDoor refused = LaunchOnCookedPty(Door, {"12", "--stdio"}, node_.Path(), OtherUser);
  pid_ = refused.Pid;
  caller_.emplace(refused.Master);
  ExpectEndsWith(3);
  close(refused.Slave);
  EXPECT_NE(File("tolvex.log").value_or("").find("Node 12 could not start"), std::string::npos);
}

}  // namespace
