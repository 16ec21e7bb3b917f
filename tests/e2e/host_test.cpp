// The real door as today's BBS hosts start it, each host's way recreated here: the caller on a
// cooked pty as standard input, output and error; the host's SIGHUP on a pty it keeps open, and
// the host's SIGTERM five seconds later; a pty the host closes; two pipes; a socket that simply
// closes; a proxied raw socket; a real telnet client through the socat recipe and through a
// small host that writes DOOR32.SYS and hands the door the socket; and a telnet caller who
// floods the door with negotiations and never reads.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/proc_stats.h"
#include "platform/files/files.h"
#include "tests/support/host_session.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/whole_game.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";
const std::string HighScoreQuestion = "Would you like to see the High Scores? [Y/N]";
// How long a host waits after SIGHUP before it sends SIGTERM.
constexpr int HostPatienceMs = 5000;

class HostedDoor : public testing::Test {
 protected:
  void SetUp() override {
    node_.WriteFile("tolvex1.cfg", ScratchDir::DosLines(
                                       {"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
    // A socket door's file; without a line option, its handle (-1) is no line at all.
    WriteDoor32("-1");
  }

  void WriteDoor32(const std::string& handle) {
    node_.WriteFile("door32.sys",
                    "2\n" + handle + "\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n60\n1\n1\n");
  }

  // The bytes a remote caller on the node's COM1 gets up to the menu: what every other line
  // must carry byte for byte.
  std::string ComPortBytes() {
    ScratchDir node;
    node.WriteFile("tolvex1.cfg", ScratchDir::DosLines(
                                      {"COM1", "NO", "8 door32.sys", "DaDave.ans", "DaDave.asc"}));
    node.WriteFile("door32.sys", "2\n-1\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n60\n1\n1\n");
    LinePty line(node.Path());
    PtySession console(Door, {"1"}, node.Path());
    EXPECT_TRUE(line.WaitForText(MenuLine)) << console.Terminal().Dump();
    line.ReadFor(300);
    line.HangUp();
    EXPECT_TRUE(console.WaitForEnd());
    return line.Received();
  }

  // A pty as a host's forkpty leaves it: cooked, with ISTRIP, and the door's controlling
  // terminal; standard input, output and error all on it.
  pid_t StartOnCookedPty(std::vector<std::string> arguments = {"1", "--stdio"}) {
    const CookedPtyDoor door = LaunchOnCookedPty(Door, arguments, node_.Path());
    slave_ = door.Slave;
    cooked_ = door.Cooked;
    pid_ = door.Pid;
    caller_.emplace(door.Master);
    return pid_;
  }

  // How the door ended within the timeout; a door still there then is killed, and none.
  std::optional<ProgramEnd> AwaitEnd(int timeoutMs = PtyTimeoutMs) {
    return AwaitDoorEnd(pid_, timeoutMs);
  }

  // The door's end: the exit code in time, a pty given back as the host handed it over.
  void ExpectEndsWith(int code, int timeoutMs = PtyTimeoutMs) {
    std::optional<ProgramEnd> end = AwaitEnd(timeoutMs);
    ASSERT_TRUE(end) << "the door did not end\n" << caller_->Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, code);
    if (slave_ >= 0) {
      termios after{};
      tcgetattr(slave_, &after);
      EXPECT_TRUE(SameSettings(after, cooked_)) << "the pty was not given back as found";
    }
  }

  void ExpectEndsWithZero(int timeoutMs = PtyTimeoutMs) { ExpectEndsWith(0, timeoutMs); }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitForProcess(pid_);
    }
    caller_.reset();
    if (slave_ >= 0) close(slave_);
  }

  ScratchDir node_;
  int slave_ = -1;
  termios cooked_{};
  pid_t pid_ = -1;
  std::optional<CallerEnd> caller_;
};

TEST_F(HostedDoor, ACookedPtyOnStandardIoGetsTheGameAsOverTheComPort) {
  const std::string com = ComPortBytes();
  ASSERT_GT(com.size(), 2000u);
  StartOnCookedPty();
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->ReadFor(300);
  // Nothing of the sysop's console (no window request, no status bar) and nothing of standard
  // error came with the game, and no byte was changed on the way.
  EXPECT_EQ(caller_->Received().size(), com.size());
  EXPECT_TRUE(caller_->Received() == com) << "the bytes differ from those over the COM port";

  // A key without Enter reaches the door, and is not echoed by the pty.
  caller_->Send("q");
  ASSERT_TRUE(caller_->WaitForText(HighScoreQuestion)) << caller_->Dump();
  caller_->Send("n");
  ExpectEndsWithZero();
}

// A node that cannot start tells the caller on the host's line why the door went, logs the
// node and the cause, and gives the host an exit code that is no success: a node number past
// 9 (as a host that numbers its nodes without a cap gives), no configuration for the node, and
// a line 3 without a known type; and one whose configuration cannot be read.
TEST_F(HostedDoor, ANodeThatCannotStartTellsTheCallerLogsAndFails) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string LogCause;
    int Code;
  };
  const Case cases[] = {
      {"node 12", {"12", "--stdio"}, "Node 12 could not start on ", 3},
      {"no configuration", {"2", "--stdio"}, ": no tolvex2.cfg in the door's directory", 3},
      {"no type", {"3", "--stdio"}, ": line 3 of tolvex3.cfg names no BBS type 1 to 8", 3},
      // A configuration that cannot be read: the file error's number is the exit code.
      {"unreadable configuration", {"4", "--stdio"}, ": File error 21 (Is a directory)", EISDIR},
  };
  node_.WriteFile("tolvex3.cfg",
                  ScratchDir::DosLines({"COM1", "NO", "door32.sys", "DaDave.ans", "DaDave.asc"}));
  std::filesystem::create_directory(node_.Path() / "tolvex4.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartOnCookedPty(c.Arguments);
    EXPECT_TRUE(
        caller_->WaitForText("Sorry, the game cannot start on this node; please tell "
                             "the sysop."))
        << c.Name << "\n"
        << caller_->Dump();
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWith(c.Code));
    std::optional<std::string> log = ReadWholeFile((node_.Path() / "tolvex.log").string());
    ASSERT_TRUE(log) << c.Name;
    EXPECT_NE(log->find(c.LogCause), std::string::npos) << c.Name << "\n" << *log;
    caller_.reset();
    close(slave_);
    slave_ = -1;
  }
  // No record was stored for any of them.
  EXPECT_FALSE(std::filesystem::exists(node_.Path() / "tolvex.dat"));
}

// Each key wakes the waiting door, however its arrival falls between the door's own writes: a
// digit typed into the pick entry shows there, and Backspace takes it out again, a hundred
// times over, each well before the clock's minute could turn and wake the door instead.
TEST_F(HostedDoor, EveryKeyTypedDuringPickingIsEchoed) {
  StartOnCookedPty();
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Send("s");
  ASSERT_TRUE(caller_->WaitForText("Choose 20 numbers")) << caller_->Dump();
  auto entryShows = [](char character) {
    return [character](const ScreenModel& screen) {
      return screen.Cell(17, 22).Character == character;
    };
  };
  for (int round = 0; round < 100; ++round) {
    caller_->Send("7");
    ASSERT_TRUE(caller_->WaitUntil(entryShows('7'))) << "round " << round << "\n"
                                                     << caller_->Dump();
    caller_->Send("\b");
    ASSERT_TRUE(caller_->WaitUntil(entryShows(' '))) << "round " << round << "\n"
                                                     << caller_->Dump();
  }
}

TEST_F(HostedDoor, TheHostsSighupOnAPtyThatStaysOpenEndsTheDoorBeforeItsSigterm) {
  StartOnCookedPty();
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Send("s");
  ASSERT_TRUE(caller_->WaitForText("Choose 20 numbers")) << caller_->Dump();
  kill(pid_, SIGHUP);
  std::optional<ProgramEnd> end = WaitForProcess(pid_, HostPatienceMs);
  if (!end) {
    kill(pid_, SIGTERM);
    AwaitEnd();
    FAIL() << "the door was still there when the host sent SIGTERM";
  }
  pid_ = -1;
  EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
  EXPECT_EQ(end->Code, 0);
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(SameSettings(after, cooked_));
}

// A crash leaves no exit chain, and still the host gets its pty back cooked, as its next
// program on it expects.
TEST_F(HostedDoor, ACrashGivesThePtyBackAsFound) {
  StartOnCookedPty();
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  termios during{};
  tcgetattr(slave_, &during);
  ASSERT_FALSE(SameSettings(during, cooked_)) << "the door did not make the pty raw";
  kill(pid_, SIGABRT);
  std::optional<ProgramEnd> end = AwaitEnd();
  ASSERT_TRUE(end) << "the door did not end";
  EXPECT_FALSE(end->Exited) << "exit code " << end->Code;
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(SameSettings(after, cooked_)) << "the pty was left raw";
}

TEST_F(HostedDoor, AHostThatClosesThePtyEndsTheDoor) {
  StartOnCookedPty();
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Close();
  close(slave_);
  slave_ = -1;
  ExpectEndsWithZero(HostPatienceMs);
}

TEST_F(HostedDoor, TwoPipesCarryTheCallerAndNothingReachesStandardError) {
  int keys[2];
  int screen[2];
  int errors[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(screen, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  pid_ = LaunchDoor({Door, {"1", "--stdio"}, node_.Path(), keys[0], screen[1], errors[1], {}, -1});
  close(keys[0]);
  close(screen[1]);
  close(errors[1]);
  caller_.emplace(screen[0]);
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  // The keys' pipe closes: the caller is gone.
  close(keys[1]);
  ExpectEndsWithZero(HostPatienceMs);
  CallerEnd errorOutput(errors[0]);
  errorOutput.WaitForClose();
  EXPECT_EQ(errorOutput.Received(), "");
}

TEST_F(HostedDoor, AMistakeInTheOptionsShowsTheCallerNothing) {
  StartOnCookedPty({"1", "--stdio", "--sockets", "5"});
  ExpectEndsWith(2);
  caller_->ReadFor(100);
  EXPECT_EQ(caller_->Received(), "");
}

TEST_F(HostedDoor, ASocketOnStandardIoCarriesTheCaller) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  pid_ = LaunchDoor({Door, {"1", "--stdio"}, node_.Path(), ends[0], ends[0], -1, {}, -1});
  close(ends[0]);
  caller_.emplace(ends[1]);
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Send("q");
  ASSERT_TRUE(caller_->WaitForText(HighScoreQuestion)) << caller_->Dump();
  caller_->Close();
  ExpectEndsWithZero(HostPatienceMs);
}

TEST_F(HostedDoor, ASocketThatSimplyClosesEndsTheDoor) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  pid_ = LaunchDoor({Door, {"1", "--socket", "5"}, node_.Path(), -1, -1, -1, {{5, ends[0]}}, -1});
  close(ends[0]);
  caller_.emplace(ends[1]);
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->Close();
  ExpectEndsWithZero(HostPatienceMs);
}

TEST_F(HostedDoor, AProxiedRawSocketCarriesTheGameUnchanged) {
  const std::string com = ComPortBytes();
  auto [listener, port] = ListenOnLoopback();
  int caller = ConnectToLoopback(port);
  ASSERT_GE(caller, 0);
  int door = AcceptConnection(listener);
  close(listener);
  ASSERT_GE(door, 0);
  pid_ = LaunchDoor({Door, {"1", "--socket", "9"}, node_.Path(), -1, -1, -1, {{9, door}}, -1});
  close(door);
  caller_.emplace(caller);
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->ReadFor(300);
  // No telnet offer and no doubled byte: the host has cleaned the connection already.
  EXPECT_TRUE(caller_->Received() == com) << "the bytes differ from those over the COM port";
  // Enter as the host's proxy passes it on, a CR alone.
  caller_->Send("s");
  ASSERT_TRUE(caller_->WaitForText("Choose 20 numbers")) << caller_->Dump();
  caller_->Send("7\r");
  ASSERT_TRUE(caller_->WaitForText("Count [1 ]")) << caller_->Dump();
  caller_->Close();
  ExpectEndsWithZero(HostPatienceMs);
}

// Sends the unit over and over on a non-blocking descriptor, as fast as the line takes it,
// until the bytes given are sent or the line has taken nothing for the time given; how many
// bytes went, the last unit perhaps in part.
std::size_t Flood(int descriptor, std::string_view unit, std::size_t total, int stallMs) {
  std::string block;
  while (block.size() < 4096) block += unit;
  std::size_t sent = 0;
  pollfd writable{descriptor, POLLOUT, 0};
  while (sent < total && poll(&writable, 1, stallMs) > 0) {
    ssize_t written =
        write(descriptor, block.data() + sent % block.size(), block.size() - sent % block.size());
    if (written < 0 && errno != EAGAIN && errno != EINTR) break;
    if (written > 0) sent += static_cast<std::size_t>(written);
  }
  return sent;
}

// What a flood may add to the door's peak memory: the README's bound for a whole node, which
// leaves the sanitizers of a debug build room of their own.
constexpr std::int64_t FloodGrowthBoundKiB = 4096;

enum class FloodedLine { Socket, Pty };

// A telnet caller who asks the door to turn an option on, again and again, and never reads the
// answers; over a socket as a host hands it over, and a pty.
class TelnetFlood : public HostedDoor, public testing::WithParamInterface<FloodedLine> {};

TEST_P(TelnetFlood, KeepsTheDoorWithinItsMemoryAndEveryAnswerArrivesOnceTheCallerReads) {
  const std::vector<std::string> arguments = {"1", "--stdio", "--telnet"};
  if (GetParam() == FloodedLine::Socket) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    pid_ = LaunchDoor({Door, arguments, node_.Path(), ends[0], ends[0], -1, {}, -1});
    close(ends[0]);
    caller_.emplace(ends[1]);
  } else {
    StartOnCookedPty(arguments);
  }
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  caller_->ReadFor(300);
  const std::size_t answersBefore = caller_->Received().size();
  std::optional<ProcessAccount> before = ReadProcessAccount(pid_);
  ASSERT_TRUE(before);

  fcntl(caller_->Descriptor(), F_SETFL, fcntl(caller_->Descriptor(), F_GETFL) | O_NONBLOCK);
  // Option 5 is one the door refuses each time it is asked: every request is owed an answer.
  const std::string request("\xff\xfd\x05", 3);
  const std::size_t sent = Flood(caller_->Descriptor(), request, 16 << 20, 1000);
  std::optional<ProcessAccount> after = ReadProcessAccount(pid_);
  ASSERT_TRUE(after) << "the door ended under the flood";
  EXPECT_LE(after->PeakResidentKiB - before->PeakResidentKiB, FloodGrowthBoundKiB)
      << sent << " bytes sent";
  // The door stopped taking requests long before the caller ran out of them.
  EXPECT_LT(sent, std::size_t{16} << 20);

  // Once the caller reads, the door takes the rest and answers each request once, and plays on.
  // The last request may have gone in part: the rest of it follows while the caller reads.
  std::string_view rest = std::string_view(request).substr(sent % request.size());
  if (rest.size() == request.size()) rest = {};
  for (int tries = 0; !rest.empty() && tries < 100; ++tries) {
    caller_->ReadFor(50);
    ssize_t written = write(caller_->Descriptor(), rest.data(), rest.size());
    if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ASSERT_TRUE(rest.empty()) << "the door took no more requests";
  const std::size_t requests = (sent + request.size() - 1) / request.size();
  fcntl(caller_->Descriptor(), F_SETFL, fcntl(caller_->Descriptor(), F_GETFL) & ~O_NONBLOCK);
  const std::string refusal("\xff\xfc\x05", 3);
  auto refusals = [&] {
    std::string_view answers = std::string_view(caller_->Received()).substr(answersBefore);
    std::size_t count = 0;
    for (std::size_t at = answers.find(refusal); at != std::string_view::npos;
         at = answers.find(refusal, at + refusal.size()))
      ++count;
    return count;
  };
  caller_->WaitUntil([&](const ScreenModel&) { return refusals() >= requests; });
  EXPECT_EQ(refusals(), requests);
  caller_->Send("q");
  ASSERT_TRUE(caller_->WaitForText(HighScoreQuestion)) << caller_->Dump();
}

INSTANTIATE_TEST_SUITE_P(Lines, TelnetFlood, testing::Values(FloodedLine::Socket, FloodedLine::Pty),
                         [](const testing::TestParamInfo<FloodedLine>& line) {
                           return line.param == FloodedLine::Socket ? "Socket" : "Pty";
                         });

// A real telnet client in a terminal of its own: the caller's end is what it shows.
class TelnetCaller : public HostedDoor {
 protected:
  void Connect(int port, bool utf8 = false) {
    telnet_ = LaunchInPty("telnet", {"127.0.0.1", std::to_string(port)});
    caller_.emplace(telnet_.Master, utf8);
  }

  // A whole game, and then the caller leaves the way a telnet user does: the client's escape
  // key and its quit command, which closes the connection.
  void PlayAndHangUp() {
    ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
    ASSERT_TRUE(PlayWholeGame([&](std::string_view keys) { caller_->Send(keys); },
                              [&](const auto& condition) { return caller_->WaitUntil(condition); }))
        << caller_->Dump();
    caller_->Send("\x1d");
    ASSERT_TRUE(caller_->WaitForText("telnet>")) << caller_->Dump();
    caller_->Send("quit\r");
    std::optional<ProgramEnd> client = WaitForProcess(telnet_.Pid);
    EXPECT_TRUE(client) << "the telnet client did not end";
    telnet_.Pid = -1;
    // The door saw the hang-up as a lost carrier and logged it, whatever the host did next.
    EXPECT_TRUE(CarrierLossLogged()) << "no carrier-loss entry in tolvex.log";
  }

  bool CarrierLossLogged() {
    for (int waited = 0; waited < HostPatienceMs; waited += 50) {
      std::string text = ReadWholeFile((node_.Path() / "tolvex.log").string()).value_or("");
      if (text.find("carrier dropped") != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }

  void TearDown() override {
    if (telnet_.Pid > 0) {
      kill(telnet_.Pid, SIGKILL);
      WaitForProcess(telnet_.Pid);
    }
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      WaitForProcess(socat_);
    }
    HostedDoor::TearDown();
  }

  // The README's one-line telnet server, in the node's directory.
  void StartSocat(int port, const std::string& options) {
    socat_ = LaunchDoor({"socat",
                         {"tcp-listen:" + std::to_string(port) + ",reuseaddr,fork",
                          "exec:'" + Door + " 1 " + options + "',pty,raw,echo=0,setsid,ctty"},
                         node_.Path(),
                         -1,
                         -1,
                         -1,
                         {},
                         -1});
    ASSERT_TRUE(WaitForListener(port));
  }

  PtyProgram telnet_;
  pid_t socat_ = -1;
};

TEST_F(TelnetCaller, PlaysAWholeGameThroughTheSocatRecipe) {
  const int port = FreeLoopbackPort();
  StartSocat(port, "--stdio --telnet");
  Connect(port);
  PlayAndHangUp();
}

TEST_F(TelnetCaller, SeesTheBoardInUtf8ThroughTheSocatRecipeWithUtf8) {
  const int port = FreeLoopbackPort();
  StartSocat(port, "--stdio --telnet --utf8");
  Connect(port, true);
  ASSERT_TRUE(caller_->WaitForText(MenuLine)) << caller_->Dump();
  // The frame's corner came as UTF-8 and shows as the code page's box character.
  EXPECT_EQ(caller_->Screen().Cell(1, 1).Character, 0xDA) << caller_->Dump();
  EXPECT_EQ(caller_->Screen().RowText(2, 17, 28), "Number Board");
  caller_->Send("q");
  EXPECT_TRUE(caller_->WaitForText(HighScoreQuestion)) << caller_->Dump();
}

TEST_F(TelnetCaller, PlaysAWholeGameThroughAHostThatHandsOverTheSocket) {
  auto [listener, port] = ListenOnLoopback();
  Connect(port);
  int connection = AcceptConnection(listener);
  close(listener);
  ASSERT_GE(connection, 0);
  // As a socket door's host does: the socket's number in DOOR32.SYS, written in upper case,
  // and the drop file's path on the command line.
  constexpr int Handed = 7;
  node_.WriteFile("DOOR32.SYS", "2\n" + std::to_string(Handed) +
                                    "\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n60\n1\n1\n");
  pid_ = LaunchDoor({Door,
                     {"1", "--telnet", "--drop", (node_.Path() / "DOOR32.SYS").string()},
                     node_.Path(),
                     -1,
                     -1,
                     -1,
                     {{Handed, connection}},
                     -1});
  close(connection);
  PlayAndHangUp();
  ExpectEndsWithZero();
}

}  // namespace
