// The Windows door as a Windows host starts it, under Wine: the host (door_launcher.exe) takes
// the caller on a loopback socket, writes DOOR32.SYS with the socket's inheritable handle and
// starts tolvex.exe with handle inheritance; the caller is played from here, through the screen
// of the caller's terminal. A whole visit, a hang-up, two nodes at once on the shared files and
// the time running out, each checked against what the Linux door does in the same place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/caller_node.h"
#include "tests/support/host_session.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"
#include "tests/support/whole_game.h"

namespace {

const std::string WindowsBuild = TOLVEX_WINDOWS_BUILD;
const std::string LinuxDoor = TOLVEX_BINARY;
const std::string LinuxTolvset = TOLVSET_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";
// Wine starts a program in a second or two, more while its prefix is made.
constexpr int WineTimeoutMs = 60000;

// A path of this machine as Wine's programs name it: the Z: drive is the root.
std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = "Z:" + std::filesystem::absolute(path).string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string Door32(const std::string& handle, const std::string& name, int minutes) {
  return "2\n" + handle + "\n38400\nTest BBS\n7\n" + name + "\n" + name + "\n50\n" +
         std::to_string(minutes) + "\n1\n1\n";
}

std::string NodeConfiguration(const std::string& dropFile) {
  return ScratchDir::DosLines({"COM1", "NO", "8 " + dropFile, "DaDave.ans", "DaDave.asc"});
}

// One node's door under the Windows host, and its caller.
class WineNode {
 public:
  WineNode(const ScratchDir& directory, int node, const std::string& name, int minutes = 60,
           std::vector<std::string> options = {})
      : directory_(directory), node_(std::to_string(node)) {
    const std::string dropFile = "node" + node_ + "/door32.sys";
    std::filesystem::create_directories(directory.Path() / ("node" + node_));
    // The port of an earlier host on the node is not this one's.
    std::filesystem::remove(directory.Path() / ("port" + node_ + ".txt"));
    directory.WriteFile("tolvex" + node_ + ".cfg", NodeConfiguration(dropFile));
    directory.WriteFile("door32-" + node_ + ".in", Door32("HANDLE", name, minutes));
    std::vector<std::string> arguments = {WindowsBuild + "/tests/windows/door_launcher.exe",
                                          "port" + node_ + ".txt",
                                          "door32-" + node_ + ".in",
                                          dropFile,
                                          WindowsPath(WindowsBuild + "/door/game/tolvex.exe"),
                                          node_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid_ = LaunchDoor({"wine", arguments, directory.Path(), -1, -1, -1, {}, -1});
  }

  ~WineNode() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitForProcess(pid_);
    }
  }

  // Connects once the host listens; false when it never does.
  bool Call(bool utf8 = false) {
    const std::filesystem::path portFile = directory_.Path() / ("port" + node_ + ".txt");
    for (int waited = 0; waited < WineTimeoutMs; waited += 50) {
      if (std::optional<std::string> port = ReadWholeFile(portFile.string())) {
        int connection = ConnectToLoopback(std::stoi(*port));
        if (connection < 0) return false;
        caller_.emplace(connection, utf8);
        return true;
      }
      usleep(50000);
    }
    return false;
  }

  CallerEnd& Caller() { return *caller_; }

  // The door's exit code, as the host saw it, within the timeout.
  std::optional<int> End(int timeoutMs = WineTimeoutMs) {
    std::optional<ProgramEnd> end = WaitForProcess(pid_, timeoutMs);
    if (!end) return std::nullopt;
    pid_ = -1;
    if (!end->Exited) return std::nullopt;
    return end->Code;
  }

 private:
  const ScratchDir& directory_;
  std::string node_;
  pid_t pid_ = -1;
  std::optional<CallerEnd> caller_;
};

// A whole game by the caller at the far end of the socket, and the visit left.
testing::AssertionResult PlayAndLeave(CallerEnd& caller) {
  return ::PlayAndLeave([&](std::string_view keys) { caller.Send(keys); },
                        [&](const auto& condition) { return caller.WaitUntil(condition); });
}

std::string LogOf(const ScratchDir& directory) {
  return ReadWholeFile((directory.Path() / "tolvex.log").string()).value_or("");
}

// The bytes the Linux door sends a caller on a socket it inherits, up to the menu, with the
// same files: what the Windows door must send byte for byte.
std::string LinuxDoorBytesToTheMenu(const std::string& name,
                                    const std::vector<std::string>& options = {}) {
  ScratchDir node;
  node.WriteFile("tolvex1.cfg", NodeConfiguration("door32.sys"));
  node.WriteFile("door32.sys", Door32("5", name, 60));
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  std::vector<std::string> arguments = {"1"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  pid_t door = LaunchDoor({LinuxDoor, arguments, node.Path(), -1, -1, -1, {{5, ends[0]}}, -1});
  close(ends[0]);
  CallerEnd caller(ends[1]);
  EXPECT_TRUE(caller.WaitForText(MenuLine)) << caller.Dump();
  caller.ReadFor(300);
  caller.Close();
  EXPECT_TRUE(WaitForProcess(door));
  return caller.Received();
}

std::optional<RecordFields> RecordOf(const ScratchDir& directory, const std::string& name) {
  std::string bytes = ReadWholeFile((directory.Path() / "tolvex.dat").string()).value_or("");
  for (const RecordFields& record : PlayerFileFields(bytes)) {
    if (record.Name == name) return record;
  }
  return std::nullopt;
}

TEST(WineDoor, PlaysAWholeVisitOnAnInheritedSocketAndStoresItAsTheLinuxDoor) {
  ScratchDir directory;
  WineNode node(directory, 1, "JANE DOE");
  ASSERT_TRUE(node.Call());
  ASSERT_TRUE(node.Caller().WaitForText(MenuLine, WineTimeoutMs)) << node.Caller().Dump();
  node.Caller().ReadFor(300);
  const std::string shown = node.Caller().Received();
  EXPECT_EQ(shown, LinuxDoorBytesToTheMenu("JANE DOE"));

  CallerEnd& caller = node.Caller();
  ASSERT_TRUE(PlayAndLeave(caller)) << caller.Dump();
  EXPECT_EQ(node.End(), 0);
  EXPECT_TRUE(caller.WaitForClose()) << "the host's line stayed open";
  // A visit that ended the designed way leaves no entry in the log.
  EXPECT_EQ(LogOf(directory), "");
  std::optional<RecordFields> record = RecordOf(directory, "JANE DOE");
  ASSERT_TRUE(record) << "no record of the visit in tolvex.dat";
  // Dated and marked played today, in the Linux door's format.
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &today);
  EXPECT_EQ(record->LastPlayed, date);
  ASSERT_EQ(record->Days.size(), 31u);
  EXPECT_EQ(record->Days[static_cast<std::size_t>(today.tm_mday - 1)], 'X') << record->Days;

  // The Linux door takes the Windows door's files as its own: its high scores show the visit.
  directory.WriteFile("door32.sys", Door32("5", "JOHN ROE", 60));
  directory.WriteFile("tolvex1.cfg", NodeConfiguration("door32.sys"));
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  pid_t linuxDoor =
      LaunchDoor({LinuxDoor, {"1"}, directory.Path(), -1, -1, -1, {{5, ends[0]}}, -1});
  close(ends[0]);
  CallerEnd linuxCaller(ends[1]);
  ASSERT_TRUE(linuxCaller.WaitForText(MenuLine)) << linuxCaller.Dump();
  linuxCaller.Send("h");
  EXPECT_TRUE(linuxCaller.WaitForText("JANE DOE")) << linuxCaller.Dump();
  linuxCaller.Close();
  EXPECT_TRUE(WaitForProcess(linuxDoor));
}

TEST(WineDoor, AHangUpDuringAGameIsTheCarrierLostLoggedAndEndsWithZero) {
  ScratchDir directory;
  WineNode node(directory, 1, "JANE DOE");
  ASSERT_TRUE(node.Call());
  ASSERT_TRUE(node.Caller().WaitForText(MenuLine, WineTimeoutMs)) << node.Caller().Dump();
  node.Caller().Send("s");
  ASSERT_TRUE(node.Caller().WaitForTextGone(MenuLine)) << node.Caller().Dump();
  node.Caller().Close();
  // Well within the host's patience: the door sees the hang-up within a second.
  EXPECT_EQ(node.End(5000), 0);
  EXPECT_NE(LogOf(directory).find("carrier dropped"), std::string::npos) << LogOf(directory);
  EXPECT_NE(LogOf(directory).find("by JANE DOE"), std::string::npos) << LogOf(directory);
}

TEST(WineDoor, TwoNodesAtOnceKeepBothVisitsInTheSharedPlayerFile) {
  ScratchDir directory;
  WineNode first(directory, 1, "JANE DOE");
  WineNode second(directory, 2, "JOHN ROE");
  ASSERT_TRUE(first.Call());
  ASSERT_TRUE(second.Call());
  auto play = [](WineNode* node, testing::AssertionResult* result) {
    CallerEnd& caller = node->Caller();
    if (!caller.WaitForText(MenuLine, WineTimeoutMs)) {
      *result = testing::AssertionFailure() << "no menu\n" << caller.Dump();
      return;
    }
    *result = PlayAndLeave(caller);
  };
  testing::AssertionResult firstPlayed = testing::AssertionSuccess();
  testing::AssertionResult secondPlayed = testing::AssertionSuccess();
  std::thread one(play, &first, &firstPlayed);
  std::thread two(play, &second, &secondPlayed);
  one.join();
  two.join();
  EXPECT_TRUE(firstPlayed);
  EXPECT_TRUE(secondPlayed);
  EXPECT_EQ(first.End(), 0) << first.Caller().Dump();
  EXPECT_EQ(second.End(), 0) << second.Caller().Dump();
  std::string names;
  std::string bytes = ReadWholeFile((directory.Path() / "tolvex.dat").string()).value_or("");
  for (const RecordFields& record : PlayerFileFields(bytes)) names += " [" + record.Name + "]";
  EXPECT_TRUE(RecordOf(directory, "JANE DOE")) << "node 1's visit is not in tolvex.dat:" << names;
  EXPECT_TRUE(RecordOf(directory, "JOHN ROE")) << "node 2's visit is not in tolvex.dat:" << names;
}

TEST(WineDoor, TheTimeRunsOutWhenTheClocksMinuteTurnsOnTheLastMinute) {
  ScratchDir directory;
  // Three minutes in the drop file are one to play, as on Linux.
  WineNode node(directory, 1, "JANE DOE", 3);
  ASSERT_TRUE(node.Call());
  CallerEnd& caller = node.Caller();
  ASSERT_TRUE(caller.WaitForText(MenuLine, WineTimeoutMs)) << caller.Dump();
  caller.Send("i");
  ASSERT_TRUE(caller.WaitForText("Tolvex Instructions")) << caller.Dump();
  // The clock's minute turns within a minute; a key the page does not take wakes the door to
  // see it.
  bool timeUp = false;
  for (int waited = 0; waited < 70000 && !timeUp; waited += 2000) {
    caller.Send("x");
    timeUp = caller.WaitForText("Sorry. Time is up!", 2000);
  }
  EXPECT_TRUE(timeUp) << caller.Dump();
  EXPECT_EQ(node.End(), 0);
}

TEST(WineDoor, TheUtf8LayerShowsTheBoardAsOnLinux) {
  ScratchDir directory;
  WineNode node(directory, 1, "JANE DOE", 60, {"--utf8"});
  ASSERT_TRUE(node.Call(true));
  ASSERT_TRUE(node.Caller().WaitForText(MenuLine, WineTimeoutMs)) << node.Caller().Dump();
  // The frame's corner came as UTF-8 and shows as the code page's box character.
  EXPECT_EQ(node.Caller().Screen().Cell(1, 1).Character, 0xDA) << node.Caller().Dump();
  EXPECT_EQ(node.Caller().Screen().RowText(2, 17, 28), "Number Board");
  node.Caller().Close();
  EXPECT_EQ(node.End(), 0);
}

// The sysop's console: Wine's console in a terminal, as a console of Windows before its VT
// sequences, drawn cell by cell; the sysop's keys read from its key records.
TEST(WineDoor, TheLocalConsoleShowsTheBoardAndTakesTheSysopsKeys) {
  ScratchDir directory;
  WriteCallerNode(directory);
  PtySession console("/usr/bin/wine", {WindowsBuild + "/door/game/tolvex.exe", "1"},
                     directory.Path());
  ASSERT_TRUE(console.WaitForText(MenuLine, WineTimeoutMs))
      << console.Terminal().Dump() << console.ErrorOutput();
  EXPECT_TRUE(console.WaitForText("JANE DOE")) << console.Terminal().Dump();
  console.Send("q");
  ASSERT_TRUE(console.WaitForText("Would you like to see the High Scores? [Y/N]"))
      << console.Terminal().Dump();
  console.Send("n");
  std::optional<ProgramEnd> end = console.WaitForEnd(WineTimeoutMs);
  ASSERT_TRUE(end) << console.Terminal().Dump();
  EXPECT_TRUE(end->Exited);
  EXPECT_EQ(end->Code, 0);
}

// The console window's rows as the door found them: 25 get the two-row status bar, 24 (a
// window the sysop made smaller) the one-row bar that keeps what matters, as on Linux. Wine's
// console in a Unix terminal keeps the size it started with, so a resize is not tried here; and
// it ends each full row with a new line, which the tests' terminal takes as one more row, so the
// bar is read by where its pieces stand beside each other.
TEST(WineDoor, TheLocalConsoleFollowsTheRowsOfItsWindow) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(rows);
    ScratchDir directory;
    WriteCallerNode(directory);
    PtySession console("/usr/bin/wine", {WindowsBuild + "/door/game/tolvex.exe", "1"},
                       directory.Path(), rows);
    ASSERT_TRUE(console.WaitForText("Baud: Local", WineTimeoutMs))
        << console.Terminal().Dump() << console.ErrorOutput();
    ASSERT_TRUE(console.WaitForText(MenuLine)) << console.Terminal().Dump();
    int nameColumn = 0;
    int nameRow = 0;
    int timeColumn = 0;
    int timeRow = 0;
    ASSERT_TRUE(console.Terminal().Find("JANE DOE", &nameColumn, &nameRow));
    ASSERT_TRUE(console.Terminal().Find("Time Remaining: ", &timeColumn, &timeRow));
    int headingColumn = 0;
    int headingRow = 0;
    bool heading = console.Terminal().Find("Current Player", &headingColumn, &headingRow);
    if (rows == 25) {
      EXPECT_TRUE(heading && headingRow < nameRow) << console.Terminal().Dump();
      EXPECT_EQ(nameColumn, 7);
      EXPECT_EQ(timeColumn, 26);
    } else {
      EXPECT_FALSE(heading) << console.Terminal().Dump();
      EXPECT_EQ(timeRow, nameRow) << console.Terminal().Dump();
      EXPECT_EQ(nameColumn, 2);
      EXPECT_EQ(timeColumn, 25);
    }
    console.Send("qn");
    std::optional<ProgramEnd> end = console.WaitForEnd(WineTimeoutMs);
    ASSERT_TRUE(end) << console.Terminal().Dump();
    EXPECT_EQ(end->Code, 0);
  }
}

// A caller on a COM port: Wine's COM3 is a pty whose far end the test holds, as a caller's
// terminal program would, and the UART's driver reaches it through \\.\COM3. A pty has no modem
// lines and Wine's reads of one whose far end closed say nothing, so the caller leaves the
// designed way rather than by hanging up; a real port's carrier comes from its modem status.
TEST(WineDoor, ACallerOnAComPortPlaysAWholeGameAndLeaves) {
  ScratchDir directory;
  directory.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM3", "NO", "1 dorinfo1.def",
                                                           "DaDave.ans", "DaDave.asc"}));
  directory.WriteFile("dorinfo1.def",
                      ScratchDir::DosLines({"TEST BBS", "SAM", "SYSOP", "COM3", "2400 BAUD,N,8,1",
                                            "0", "JANE", "DOE", "SPRINGFIELD", "1", "100", "60"}));
  LinePty line(directory.Path(), 3);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "WINEPREFIX names Wine's prefix (scripts/test-windows.sh sets it)";
  const std::filesystem::path device = std::filesystem::path(prefix) / "dosdevices" / "com3";
  std::error_code ignored;
  std::filesystem::remove(device, ignored);
  std::filesystem::create_symlink(line.DevicePath(), device);
  // Without a console: Wine's console in a terminal holds the door up while nobody reads it.
  pid_t door = LaunchDoor({"wine",
                           {WindowsBuild + "/door/game/tolvex.exe", "1"},
                           directory.Path(),
                           -1,
                           -1,
                           -1,
                           {},
                           -1});
  ASSERT_TRUE(line.WaitForText(MenuLine, WineTimeoutMs)) << line.Screen().RowText(1);
  EXPECT_EQ(line.Screen().RowText(2, 17, 28), "Number Board");
  EXPECT_TRUE(::PlayAndLeave([&](std::string_view keys) { line.Send(keys); },
                             [&](const auto& condition) { return line.WaitUntil(condition); }));
  std::optional<ProgramEnd> end = WaitForProcess(door, WineTimeoutMs);
  std::filesystem::remove(device, ignored);
  ASSERT_TRUE(end) << "the door did not end";
  EXPECT_EQ(end->Code, 0);
  EXPECT_TRUE(RecordOf(directory, "JANE DOE")) << "no record of the visit in tolvex.dat";
}

// The handle named on the command line, and the telnet layer over it: the offer of character
// mode first, then the board, byte for byte as the Linux door sends them.
TEST(WineDoor, TheTelnetLayerOnTheNamedSocketSendsTheLinuxDoorsBytes) {
  ScratchDir directory;
  WineNode node(directory, 1, "JANE DOE", 60, {"--socket", "HANDLE", "--telnet"});
  ASSERT_TRUE(node.Call());
  ASSERT_TRUE(node.Caller().WaitForText(MenuLine, WineTimeoutMs)) << node.Caller().Dump();
  node.Caller().ReadFor(300);
  const std::string shown = node.Caller().Received();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(static_cast<unsigned char>(shown[0]), 0xFF) << "no telnet offer first";
  EXPECT_EQ(shown, LinuxDoorBytesToTheMenu("JANE DOE", {"--socket", "5", "--telnet"}));
  node.Caller().Close();
  EXPECT_EQ(node.End(), 0);
}

// tolvset.exe given its answers on a pipe, as a sysop's script gives them: the same transcript
// and the same configuration file, byte for byte, as the Linux tolvset writes.
TEST(WineTolvset, AScriptFromAPipeWritesWhatTheLinuxTolvsetWrites) {
  const std::string script = "1\r\n2\r\nC:\\RA\\NODE1\r\n2\r\n\r\nDaDave.ans\r\nDaDave.asc\r\n";
  ScratchDir windows;
  DetachedRun onWindows =
      RunWithScript("/usr/bin/wine", {WindowsBuild + "/config_tool/tolvset.exe"}, windows.Path(),
                    script, WineTimeoutMs);
  ScratchDir onLinuxDirectory;
  DetachedRun onLinux = RunWithScript(LinuxTolvset, {}, onLinuxDirectory.Path(), script);
  ASSERT_TRUE(onWindows.End);
  ASSERT_TRUE(onLinux.End);
  EXPECT_EQ(onWindows.End->Code, 0) << onWindows.Output;
  EXPECT_EQ(onWindows.Output, onLinux.Output);
  std::optional<std::string> written = ReadWholeFile((windows.Path() / "tolvex2.cfg").string());
  ASSERT_TRUE(written) << "no tolvex2.cfg";
  EXPECT_EQ(written, ReadWholeFile((onLinuxDirectory.Path() / "tolvex2.cfg").string()));
}

}  // namespace
