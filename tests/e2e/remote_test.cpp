// A remote caller on the real door: the node's COM1 is linked to a pseudo-terminal whose far
// end the test holds as the caller's terminal. The caller sees the board there and plays with
// keys typed there; the door's sysop console is a terminal of its own. A second node whose
// COM1 is the same device finds the port taken.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "tests/support/caller_node.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/whole_game.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";

class RemoteCaller : public testing::Test {
 protected:
  void SetUp() override {
    WriteRemoteCallerNode(directory_, "2400 BAUD,N,8,1");
    line_.emplace(directory_.Path());
  }

  PtySession& StartDoor() {
    console_.emplace(Door, std::vector<std::string>{"1"}, directory_.Path());
    return *console_;
  }

  // A hung-up line has no settings left to look at; one that is still there has them back.
  void ExpectDoorEndsWell(bool lineStillThere = true) {
    std::optional<ProgramEnd> end = console_->WaitForEnd();
    ASSERT_TRUE(end) << "the door did not end\n" << console_->Terminal().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, 0) << console_->ErrorOutput();
    EXPECT_TRUE(SameSettings(console_->Settings(), console_->SettingsBefore()));
    if (lineStillThere) ExpectLineRestored();
  }

  // The carrier-loss entry for JANE DOE stands in the log, once.
  void ExpectCarrierLossLogged() {
    std::string text = ReadWholeFile((directory_.Path() / "tolvex.log").string()).value_or("");
    EXPECT_EQ(text.find("  Tolvex On-Line Game error checking   \r\n"), 0u) << text;
    EXPECT_NE(text.find("\r\n           by JANE DOE\r\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  }

  void ExpectLineRestored() {
    termios after = line_->Settings();
    EXPECT_TRUE(SameSettings(after, line_->SettingsBefore()))
        << "the line's settings were not put back";
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&line_->SettingsBefore()));
  }

  ScratchDir directory_;
  std::optional<LinePty> line_;
  std::optional<PtySession> console_;
};

TEST_F(RemoteCaller, SeesTheBoardAndPlaysAWholeGameFromTheFarEnd) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  const ScreenModel& far = line_->Screen();
  EXPECT_EQ(far.RowText(2, 17, 28), "Number Board");
  EXPECT_EQ(far.Cell(17, 2).Attribute, MakeAttribute(14, 7));
  // The sysop's console shows the same board, and the status bar that the caller never gets.
  ASSERT_TRUE(console_->WaitForText("JANE DOE")) << console_->Terminal().Dump();
  EXPECT_TRUE(console_->Terminal().ShowsAt(4, 24, "Current Player"));
  EXPECT_FALSE(ScreenShows(far, "Current Player"));
  // A board reaches the line in a few writes, not a write per byte.
  EXPECT_GT(line_->Received().size(), 2000u);

  EXPECT_TRUE(PlayWholeGame([&](std::string_view keys) { line_->Send(keys); },
                            [&](const auto& condition) { return line_->WaitUntil(condition); }))
      << console_->Terminal().Dump();
  // The caller hangs up at the end: the door ends the designed way.
  line_->HangUp();
  ExpectDoorEndsWell(false);
  ExpectCarrierLossLogged();
}

TEST_F(RemoteCaller, QuitsFromTheMenuAndTheLineIsPutBack) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  line_->Send("q");
  ASSERT_TRUE(line_->WaitForText("Would you like to see the High Scores? [Y/N]"));
  line_->Send("n");
  ExpectDoorEndsWell();
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "tolvex.log"));
}

TEST_F(RemoteCaller, AHangUpEndsTheDoorWithExitCodeZero) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  line_->HangUp();
  ExpectDoorEndsWell(false);
  ExpectCarrierLossLogged();
}

// A drop file whose name clears the screen: the caller's board and the sysop's console, status
// bar included, show it harmless, and so does the log that the sysop reads after the hang-up.
TEST_F(RemoteCaller, ANameThatClearsTheScreenIsShownHarmlesslyEverywhere) {
  WriteCallerNode(directory_,
                  {.Port = "COM1", .Speed = "2400 BAUD,N,8,1", .FirstName = "\x1b[2JJANE"});
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  // The status bar names the caller at once, the User Info box once a game starts.
  ASSERT_TRUE(console_->WaitForText("?[2JJANE DOE")) << console_->Terminal().Dump();
  line_->Send("s");
  ASSERT_TRUE(line_->WaitForText("?[2JJANE DOE"));
  EXPECT_EQ(line_->Screen().RowText(2, 17, 28), "Number Board");
  ASSERT_TRUE(console_->WaitUntil([](const TerminalReader& terminal) {
    return terminal.ShowsAt(4, 24, "Current Player") &&
           terminal.Screen().RowText(5).find("?[2JJANE DOE") != std::string::npos;
  })) << console_->Terminal().Dump();
  EXPECT_EQ(console_->Terminal().Screen().RowText(2, 17, 28), "Number Board");
  line_->HangUp();
  ExpectDoorEndsWell(false);
  std::string log = ReadWholeFile((directory_.Path() / "tolvex.log").string()).value_or("");
  EXPECT_NE(log.find("\r\n           by ?[2JJANE DOE\r\n"), std::string::npos) << log;
}

// Two nodes configured on one port: the second door's sysop learns who holds it, and that door
// ends as with a port that cannot be opened, drawing nothing on the first caller's screen and
// taking none of the first caller's keys.
TEST_F(RemoteCaller, ASecondNodeOnTheSamePortFindsItTakenAndLeavesTheFirstCallerAlone) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  line_->ReadFor(300);
  const std::string firstCallerSaw = line_->Received();

  ScratchDir other;
  WriteRemoteCallerNode(other, "2400 BAUD,N,8,1");
  std::filesystem::create_symlink(line_->DevicePath(), other.Path() / "COM1");
  PtySession second(Door, {"1"}, other.Path());
  std::optional<ProgramEnd> end = second.WaitForEnd();
  ASSERT_TRUE(end) << "the second door did not end\n" << second.Terminal().Dump();
  EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
  EXPECT_EQ(end->Code, 0) << second.ErrorOutput();
  const std::string report = "COM1 (" + std::filesystem::canonical(line_->DevicePath()).string() +
                             ") is in use by process " + std::to_string(console_->Pid());
  EXPECT_TRUE(second.Terminal().Find(report)) << second.Terminal().Dump();
  std::string log = ReadWholeFile((other.Path() / "tolvex.log").string()).value_or("");
  EXPECT_NE(log.find("carrier dropped"), std::string::npos) << log;

  line_->ReadFor(300);
  EXPECT_TRUE(line_->Received() == firstCallerSaw) << "the second door wrote to the line";
  line_->Send("q");
  ASSERT_TRUE(line_->WaitForText("Would you like to see the High Scores? [Y/N]"));
  line_->Send("n");
  ExpectDoorEndsWell();
}

// The line is the door's controlling terminal, as when a BBS hands a door its caller's tty: the
// hang-up also brings SIGHUP, and the door still ends as for a lost carrier.
TEST_F(RemoteCaller, AHangUpOfTheControllingTerminalEndsTheDoorWithExitCodeZero) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int line = open(line_->DevicePath().c_str(), O_RDWR);  // becomes the controlling tty
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(line);
    if (chdir(directory_.Path().c_str()) == 0) execl(Door.c_str(), Door.c_str(), "1", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(line_->WaitForText(MenuLine));
  line_->HangUp();
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; waited < 15000 && done == 0; waited += 10) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(10000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the door did not end";
  }
  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectCarrierLossLogged();
}

// The sysop breaks in: Alt-C on the door's own terminal opens the chat on both screens, each
// side types in its colour, and Alt-X closes it again while the caller still types.
TEST_F(RemoteCaller, TheSysopChatsWithTheCallerFromTheConsole) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  console_->Send(
      "\x1b"
      "c");
  ASSERT_TRUE(line_->WaitForText(" Chat Window "));
  line_->Send("hello");
  ASSERT_TRUE(line_->WaitForText("hello"));
  console_->Send("hi");
  ASSERT_TRUE(line_->WaitForText("hellohi"));
  ASSERT_TRUE(console_->WaitForText("hellohi")) << console_->Terminal().Dump();
  for (const ScreenModel* screen : {&line_->Screen(), &console_->Terminal().Screen()}) {
    EXPECT_EQ(screen->RowText(13, 59, 65), "hellohi");
    EXPECT_EQ(screen->Cell(59, 13).Attribute, MakeAttribute(0, 7));
    EXPECT_EQ(screen->Cell(64, 13).Attribute, MakeAttribute(14, 7));
  }
  console_->Send(
      "\x1b"
      "x");
  line_->Send("?");
  ASSERT_TRUE(line_->WaitUntil(
      [](const ScreenModel& screen) { return !ScreenShows(screen, " Chat Window "); }));
  EXPECT_TRUE(console_->WaitForTextGone("hellohi")) << console_->Terminal().Dump();
  // The menu is given back as it was, with nothing of a game's panel over it.
  EXPECT_TRUE(ScreenShows(line_->Screen(), MenuLine));
  EXPECT_FALSE(ScreenShows(line_->Screen(), "Choose 20 numbers"));
  // The door is at its menu again and takes the caller's keys.
  line_->Send("q");
  ASSERT_TRUE(line_->WaitForText("Would you like to see the High Scores? [Y/N]"));
  line_->Send("n");
  ExpectDoorEndsWell();
}

// A sysop without an Alt key types ESC and then the letter, not as fast as a terminal sends a
// key's sequence: ESC c still opens the chat, and ESC x closes it. An ESC alone is no key of
// the chat's.
TEST_F(RemoteCaller, TheSysopTypesEscThenALetterAtAPersonsPace) {
  StartDoor();
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  constexpr int PersonsPauseMs = 250;
  console_->Send("\x1b");
  usleep(PersonsPauseMs * 1000);
  console_->Send("c");
  ASSERT_TRUE(line_->WaitForText(" Chat Window ")) << console_->Terminal().Dump();
  // An ESC that no letter follows, and a Tab, show nothing on either screen: the next key
  // lands at the window's first cell on both.
  console_->Send("\x1b");
  usleep(3 * PersonsPauseMs * 1000);
  console_->Send("\tk");
  ASSERT_TRUE(line_->WaitUntil([](const ScreenModel& screen) {
    return screen.Cell(59, 13).Character == 'k';
  })) << line_->Received();
  ASSERT_TRUE(console_->WaitUntil([](const TerminalReader& terminal) {
    return terminal.Screen().Cell(59, 13).Character == 'k';
  })) << console_->Terminal().Dump();
  EXPECT_EQ(line_->Screen().CursorColumn(), 60);
  console_->Send("\x1b");
  usleep(PersonsPauseMs * 1000);
  console_->Send("x");
  ASSERT_TRUE(line_->WaitUntil(
      [](const ScreenModel& screen) { return !ScreenShows(screen, " Chat Window "); }));
  line_->Send("q");
  ASSERT_TRUE(line_->WaitForText("Would you like to see the High Scores? [Y/N]"));
  line_->Send("n");
  ExpectDoorEndsWell();
}

class RemoteCallerCrash : public RemoteCaller, public testing::WithParamInterface<int> {};

// A crash leaves no exit chain to close the line, and still the device gets its own speed and
// modes back (the sanitizers are told to leave the signals to the program, as a release build
// has them).
TEST_P(RemoteCallerCrash, PutsTheLineBack) {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (options + ":handle_segv=0:handle_abort=0").c_str(), 1);
  StartDoor();
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  ASSERT_TRUE(line_->WaitForText(MenuLine)) << console_->Terminal().Dump();
  // The door has the line at the caller's 2400 bit/s, raw, and holds its lock file.
  termios during = line_->Settings();
  ASSERT_NE(cfgetospeed(&during), cfgetospeed(&line_->SettingsBefore()));
  const std::string lockFile = LockFileOf(line_->DevicePath());
  if (!lockFile.empty()) {
    EXPECT_TRUE(std::filesystem::exists(lockFile)) << lockFile;
  }
  console_->SendSignal(GetParam());
  std::optional<ProgramEnd> end = console_->WaitForEnd();
  ASSERT_TRUE(end) << "the door did not end";
  EXPECT_FALSE(end->Exited) << "exit code " << end->Code << "\n" << console_->ErrorOutput();
  EXPECT_EQ(end->Signal, GetParam());
  ExpectLineRestored();
  // No stale lock file is left for the next door to take over.
  if (!lockFile.empty()) {
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << lockFile;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, RemoteCallerCrash, testing::Values(SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
