// The door as the sysop meets it: the real tolvex in a terminal of 80x25, started in a node's
// directory, typed at, signalled, and read back from what the terminal shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;
// The exit code of a node that cannot start, as the README names it.
constexpr int NodeCannotStart = 3;

class DoorInTerminal : public testing::Test {
 protected:
  void WriteConfiguration(const std::string& node, const std::string& dropFileLine) {
    directory_.WriteFile(
        "tolvex" + node + ".cfg",
        ScratchDir::DosLines({"COM1", "NO", dropFileLine, "DaDave.ans", "DaDave.asc"}));
  }

  PtySession& Start(const std::vector<std::string>& arguments, int rows = 25,
                    std::string_view typedAhead = "") {
    session_.emplace(Door, arguments, directory_.Path(), rows, 80, typedAhead);
    return *session_;
  }

  // The door's end: exit code and a terminal put back as it was found.
  void ExpectEnd(int code) {
    std::optional<ProgramEnd> end = session_->WaitForEnd();
    ASSERT_TRUE(end) << "the door did not end\n" << session_->Terminal().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal << "\n"
                             << session_->ErrorOutput();
    EXPECT_EQ(end->Code, code) << session_->ErrorOutput() << session_->Terminal().Dump();
    ExpectTerminalPutBack();
  }

  // Settings, colours and line wrap as the shell had them.
  void ExpectTerminalPutBack() {
    EXPECT_TRUE(SameSettings(session_->Settings(), session_->SettingsBefore()))
        << "the terminal's settings were not restored";
    EXPECT_EQ(session_->Terminal().Screen().CurrentAttribute(), MakeAttribute(7, 0));
    ASSERT_FALSE(session_->Terminal().ColourSequences().empty());
    EXPECT_EQ(session_->Terminal().ColourSequences().back(), "0");
    EXPECT_TRUE(session_->Terminal().LineWrap()) << "line wrap was left off";
  }

  // Whether the terminal is in the door's raw mode: no echo, no line editing, CR as CR.
  bool KeyboardRaw() const {
    termios now = session_->Settings();
    return !(now.c_lflag & (ECHO | ICANON | ISIG)) && !(now.c_iflag & ICRNL);
  }

  const TerminalReader& Shown() const { return session_->Terminal(); }

  // The colour of the first cell of a text where it is shown; fails when it is not shown.
  testing::AssertionResult ShownIn(std::string_view cp437Text, int column, int row,
                                   std::uint8_t attribute) const {
    if (!Shown().ShowsAt(column, row, cp437Text))
      return testing::AssertionFailure() << "not at " << column << ";" << row << "\n"
                                         << Shown().Dump();
    std::uint8_t shown = Shown().Screen().Cell(column, row).Attribute;
    if (shown != attribute)
      return testing::AssertionFailure() << "at " << column << ";" << row << " in colour "
                                         << int{shown} << ", not " << int{attribute};
    return testing::AssertionSuccess();
  }

  ScratchDir directory_;
  std::optional<PtySession> session_;
};

struct RefusalCase {
  std::vector<std::string> Arguments;
  std::string Message;
  int ExitCode;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
  *out << testing::PrintToString(refusal.Arguments);
}

constexpr const char* InvalidNodeMessage =
    "Invalid Node number given on command line. Nodes 1 thru 9 Only are allowed!";

class RefusedCommandLine : public DoorInTerminal,
                           public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedCommandLine, IsToldOnOneLineWithTwoBells) {
  WriteCallerNode(directory_);
  PtySession& door = Start(GetParam().Arguments);
  const std::string& message = GetParam().Message;
  EXPECT_TRUE(door.WaitForText(message)) << Shown().Dump();
  ExpectEnd(GetParam().ExitCode);
  EXPECT_TRUE(ShownIn(message, 1, 1, MakeAttribute(15, 0)));
  EXPECT_EQ(Shown().Screen().BellCount(), 2);
  // The shell's prompt comes below the message, not over it.
  EXPECT_EQ(Shown().Screen().CursorRow(), 2);
  EXPECT_EQ(Shown().Screen().CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    testing::Values(
        RefusalCase{{"0"}, InvalidNodeMessage, NodeCannotStart},
        RefusalCase{{"abc"}, InvalidNodeMessage, NodeCannotStart},
        RefusalCase{{"10"}, InvalidNodeMessage, NodeCannotStart},
        RefusalCase{{"-1"}, InvalidNodeMessage, NodeCannotStart},
        // The node is told first: it is the first argument.
        RefusalCase{{"0", "--bogus"}, InvalidNodeMessage, NodeCannotStart},
        RefusalCase{{"1", "--sockets", "5"}, "Unknown option on the command line: --sockets", 2},
        RefusalCase{{"1", "--drop"}, "Option --drop needs the drop file's path.", 2},
        RefusalCase{{"1", "--socket", "999"},
                    "Option --socket 999: no socket is open on descriptor 999.",
                    2}));

class MissingConfiguration : public DoorInTerminal,
                             public testing::WithParamInterface<std::string> {};

TEST_P(MissingConfiguration, EndsWithErrorOne) {
  const std::string node = GetParam();
  PtySession& door = Start({node});
  std::string first = "Error #1...\"tolvex" + node + ".cfg\" bad or missing! Please check";
  std::string second =
      "for tolvex" + node + ".cfg in the current path and/or run \"tolvset\" first.";
  EXPECT_TRUE(door.WaitForText(first)) << Shown().Dump();
  ExpectEnd(NodeCannotStart);
  int column = 0;
  int row = 0;
  ASSERT_TRUE(Shown().Find(first, &column, &row));
  EXPECT_TRUE(ShownIn(first, column, row, MakeAttribute(15, 0)));
  EXPECT_TRUE(ShownIn(second, column, row + 1, MakeAttribute(15, 0)));
  // The two tones of a terminal without a speaker: a bell each.
  EXPECT_EQ(Shown().Screen().BellCount(), 2);
  EXPECT_EQ(Shown().Screen().CursorRow(), row + 2);
}

INSTANTIATE_TEST_SUITE_P(Nodes, MissingConfiguration, testing::Values("1", "3"));

// The file is named after the argument as typed: 01 looks for tolvex01.cfg, even when a
// tolvex1.cfg is there.
TEST_F(DoorInTerminal, MissingConfigurationOfNodeZeroOneIgnoresNodeOne) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"01"});
  EXPECT_TRUE(door.WaitForText("Error #1...\"tolvex01.cfg\" bad or missing!")) << Shown().Dump();
  ExpectEnd(NodeCannotStart);
}

// The sysop who created Tolvex1.cfg (or a BBS's set-up that writes TOLVEX1.CFG) gets the node
// started: the configuration is found in any letter case, as the drop files are.
TEST_F(DoorInTerminal, TheConfigurationIsFoundInAnyLetterCase) {
  WriteCallerNode(directory_);
  std::filesystem::rename(directory_.Path() / "tolvex1.cfg", directory_.Path() / "Tolvex1.CFG");
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  door.Send("qn");
  ExpectEnd(0);
}

// A configuration that is there but cannot be read is no missing file: the file error with
// its number, which is the exit code.
TEST_F(DoorInTerminal, AConfigurationThatCannotBeReadEndsWithItsErrorNumber) {
  std::filesystem::create_directory(directory_.Path() / "tolvex1.cfg");
  PtySession& door = Start({"1"});
  EXPECT_TRUE(door.WaitForText("File error 21 (Is a directory): tolvex1.cfg")) << Shown().Dump();
  ExpectEnd(EISDIR);
}

// Time is up on the instructions page as on the board, with the door's own clock: the harness
// moves the clock the door reads to eight seconds before a minute turns, the caller (allowed
// three minutes, so one is left) reads the instructions, and a key pressed after the turn finds
// the time up.
TEST_F(DoorInTerminal, TimeIsUpOnTheInstructionsPageWithTheRealClock) {
  WriteCallerNode(directory_, {.Minutes = 3});
  const std::int64_t startMs = TestClockMs();
  const long long offset = 52 - static_cast<long long>(std::time(nullptr) % 60);
  session_.emplace(DOOR_HARNESS_BINARY,
                   std::vector<std::string>{"--clock-offset=" + std::to_string(offset), "1"},
                   directory_.Path(), 25, 80);
  PtySession& door = *session_;
  ASSERT_TRUE(door.WaitForText("Time Remaining: 1 ")) << Shown().Dump() << door.ErrorOutput();
  door.Send("i");
  ASSERT_TRUE(door.WaitForText("Tolvex Instructions")) << Shown().Dump();
  // The minute has turned on the door's clock when a key (one the page does not take) wakes it.
  std::int64_t turnMs = startMs + 8500 - TestClockMs();
  if (turnMs > 0) usleep(static_cast<useconds_t>(turnMs * 1000));
  door.Send("x");
  EXPECT_TRUE(door.WaitForText("Sorry. Time is up!")) << Shown().Dump();
  ExpectEnd(0);
}

TEST_F(DoorInTerminal, MissingDropFileEndsWithErrorTwo) {
  WriteConfiguration("1", "1 nowhere/dorinfo1.def");
  PtySession& door = Start({"1"});
  EXPECT_TRUE(door.WaitForText("Error #2 - nowhere/dorinfo1.def invalid or missing. "))
      << Shown().Dump();
  ExpectEnd(NodeCannotStart);
  int column = 0;
  int row = 0;
  ASSERT_TRUE(Shown().Find("Error #2 - ", &column, &row));
  EXPECT_TRUE(ShownIn("Error #2 - ", column, row, MakeAttribute(15, 0)));
  EXPECT_TRUE(Shown().ShowsAt(column, row + 1, "Please check path given in tolvset"));
  EXPECT_EQ(Shown().Screen().BellCount(), 2);
}

TEST_F(DoorInTerminal, LocalCallerSeesTheBoardAndLeavesThroughTheMenu) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit"))
      << Shown().Dump() << door.ErrorOutput();
  // The status bar is drawn last; once the caller's name is on it, the board is complete.
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump();

  const std::uint8_t grey = 7;
  EXPECT_TRUE(ShownIn("┌"_cp437, 1, 1, MakeAttribute(15, grey)));
  EXPECT_TRUE(ShownIn("Number Board", 17, 2, MakeAttribute(14, grey)));
  EXPECT_TRUE(ShownIn("Pay Off", 49, 2, MakeAttribute(14, grey)));
  EXPECT_TRUE(ShownIn("User Info", 64, 2, MakeAttribute(14, grey)));
  EXPECT_TRUE(ShownIn("01", 5, 5, MakeAttribute(15, grey)));
  EXPECT_TRUE(ShownIn("80", 41, 19, MakeAttribute(15, grey)));
  EXPECT_TRUE(ShownIn(" 0 -", 47, 5, MakeAttribute(15, grey)));
  EXPECT_TRUE(ShownIn("   -100", 51, 5, MakeAttribute(0, grey)));
  EXPECT_TRUE(ShownIn("15 -100,000", 47, 20, MakeAttribute(15, grey)));
  EXPECT_TRUE(ShownIn("Tolvex", 65, 16, MakeAttribute(0, grey)));
  EXPECT_TRUE(ShownIn("(", 4, 22, MakeAttribute(0, grey)));
  EXPECT_TRUE(ShownIn("I", 5, 22, MakeAttribute(14, grey)));
  EXPECT_TRUE(ShownIn("Q", 53, 22, MakeAttribute(14, grey)));
  EXPECT_TRUE(Shown().ShowsAt(4, 24, "Current Player"));
  EXPECT_TRUE(Shown().ShowsAt(7, 25, "JANE DOE"));

  // Ctrl-C is a key like any other in the raw terminal: the door stays and takes the next one.
  door.Send("\x03");
  door.Send("i");
  ASSERT_TRUE(door.WaitForText("Tolvex Instructions")) << Shown().Dump();
  ASSERT_TRUE(door.WaitForText("Good Luck! - Press Enter")) << Shown().Dump();
  EXPECT_TRUE(ShownIn("Tolvex Instructions", 31, 1, MakeAttribute(14, 0)));
  EXPECT_TRUE(ShownIn("Welcome to Tolvex! It is played just like Reno Keno. The screen is split", 1,
                      3, MakeAttribute(15, 0)));

  door.Send("\r");
  ASSERT_TRUE(door.WaitForTextGone("Tolvex Instructions")) << Shown().Dump();
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump();
  EXPECT_TRUE(ShownIn("Number Board", 17, 2, MakeAttribute(14, grey)));

  door.Send("Q");
  ASSERT_TRUE(door.WaitForText("Would you like to see the High Scores? [Y/N]")) << Shown().Dump();
  EXPECT_TRUE(ShownIn("Would you like to see", 4, 22, MakeAttribute(14, grey)));
  door.Send("N");
  ExpectEnd(0);
}

class SignalWhileWaiting : public DoorInTerminal, public testing::WithParamInterface<int> {};

TEST_P(SignalWhileWaiting, EndsTheDoorAndRestoresTheTerminal) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  door.SendSignal(GetParam());
  ExpectEnd(128 + GetParam());
  // The board and the status bar take the screen down to row 25: the terminal scrolled one
  // row for the shell's prompt.
  EXPECT_EQ(Shown().Screen().CursorRow(), 25);
  EXPECT_TRUE(Shown().ShowsAt(7, 24, "JANE DOE"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWaiting,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPWR),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

TEST_F(DoorInTerminal, AsksASmallerTerminalFor80By25AndGivesItsSizeBack) {
  PtySession& door = Start({"0"}, 24);
  EXPECT_TRUE(door.WaitForText("Invalid Node number")) << Shown().Dump();
  ExpectEnd(NodeCannotStart);
  const std::vector<std::string>& requests = Shown().WindowRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.front(), "8;25;80");
  EXPECT_EQ(requests.back(), "8;24;80");
}

// A terminal that keeps its 24 rows (as tmux does) gets the board's 23 rows and a status bar of
// one row that keeps what matters; resized to 25 rows it gets the two-row bar, and back at 24
// the one row again.
TEST_F(DoorInTerminal, ATerminalThatKeeps24RowsGetsAOneRowStatusBar) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"}, 24);
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  auto oneRowBar = [](const TerminalReader& shown) {
    return shown.ShowsAt(2, 24, "JANE DOE") && shown.ShowsAt(25, 24, "Time Remaining: ") &&
           shown.ShowsAt(49, 24, "Baud: Local") && shown.ShowsAt(63, 24, "[Alt-C] Chat");
  };
  EXPECT_TRUE(door.WaitUntil(oneRowBar)) << Shown().Dump();
  EXPECT_TRUE(Shown().ShowsAt(4, 22, "(I)nstructions")) << Shown().Dump();
  EXPECT_FALSE(Shown().Find("Current Player")) << Shown().Dump();

  door.Resize(25, 80);
  EXPECT_TRUE(door.WaitUntil([](const TerminalReader& shown) {
    return shown.ShowsAt(4, 24, "Current Player") && shown.ShowsAt(7, 25, "JANE DOE");
  })) << Shown().Dump();
  door.Resize(24, 80);
  EXPECT_TRUE(door.WaitUntil(oneRowBar)) << Shown().Dump();
  // The caller's screen never changed: the board and its menu line are as they were.
  EXPECT_TRUE(Shown().ShowsAt(4, 22, "(I)nstructions")) << Shown().Dump();
  door.Send("qn");
  ExpectEnd(0);
}

// A terminal that takes the size asked for gets the whole picture, status bar and all.
TEST_F(DoorInTerminal, ATerminalThatTakes80By25GetsTheWholePicture) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"}, 24);
  ASSERT_TRUE(
      door.WaitUntil([](const TerminalReader& shown) { return !shown.WindowRequests().empty(); }));
  door.Resize(25, 80);
  ASSERT_TRUE(door.WaitUntil([](const TerminalReader& shown) {
    return shown.ShowsAt(7, 25, "JANE DOE");
  })) << Shown().Dump();
  EXPECT_TRUE(Shown().ShowsAt(4, 24, "Current Player"));
  EXPECT_TRUE(Shown().ShowsAt(17, 2, "Number Board"));
  door.Send("qn");
  ExpectEnd(0);
  EXPECT_EQ(Shown().WindowRequests().back(), "8;24;80");
}

TEST_F(DoorInTerminal, AnAlready80By25TerminalIsNotAskedToResize) {
  PtySession& door = Start({"0"});
  EXPECT_TRUE(door.WaitForText("Invalid Node number")) << Shown().Dump();
  ExpectEnd(NodeCannotStart);
  EXPECT_TRUE(Shown().WindowRequests().empty());
}

TEST_F(DoorInTerminal, WithoutATerminalTheDrawingStillGoesToStdout) {
  DetachedRun run = RunWithoutTerminal(Door, {"abc"}, directory_.Path());
  ASSERT_TRUE(run.End);
  EXPECT_TRUE(run.End->Exited);
  EXPECT_EQ(run.End->Code, NodeCannotStart);
  TerminalReader shown;
  shown.Feed(run.Output);
  EXPECT_TRUE(shown.ShowsAt(1, 1, "Invalid Node number given on command line.")) << shown.Dump();
  EXPECT_TRUE(shown.WindowRequests().empty());
}

class CrashWhileWaiting : public DoorInTerminal, public testing::WithParamInterface<int> {};

// A crash puts the terminal back and the door still dies of it, for the host's log and a core
// dump. (The sanitizers of a debug build are told to leave these signals to the program, as
// a release build has them.)
TEST_P(CrashWhileWaiting, RestoresTheTerminalAndDiesOfTheSignal) {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::string options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS",
         (options + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0").c_str(), 1);
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  door.SendSignal(GetParam());
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end) << "the door did not end";
  EXPECT_FALSE(end->Exited) << "exit code " << end->Code << "\n" << door.ErrorOutput();
  EXPECT_EQ(end->Signal, GetParam());
  ExpectTerminalPutBack();
  // Below the picture, for the shell's prompt.
  EXPECT_EQ(Shown().Screen().CursorRow(), 25);
  EXPECT_TRUE(Shown().ShowsAt(7, 24, "JANE DOE"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashWhileWaiting,
                         testing::Values(SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// Keys that draw one whole screen after another: far more than a terminal holds unread.
std::string ManyScreens() {
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += "i\r";
  return keys;
}

// A terminal that stops reading (a pane in copy mode, a stalled session) holds nothing up: the
// keys are taken, the visit ends and the terminal's settings are put back, all unread.
TEST_F(DoorInTerminal, ATerminalThatStopsReadingDoesNotHoldTheDoorUp) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  door.Send(ManyScreens() + "qn");
  std::optional<ProgramEnd> end = door.WaitForEndUnread();
  ASSERT_TRUE(end) << "the door hung on its unread terminal";
  EXPECT_TRUE(end->Exited);
  EXPECT_EQ(end->Code, 0) << door.ErrorOutput();
  EXPECT_TRUE(SameSettings(door.Settings(), door.SettingsBefore()));
}

// Once the terminal reads again it gets the picture the door shows now, whole and ungarbled:
// the same as a terminal that read all along.
TEST_F(DoorInTerminal, ATerminalThatReadsAgainCatchesUpWithTheCurrentPicture) {
  WriteCallerNode(directory_);
  PtySession& reading = Start({"1"});
  ASSERT_TRUE(reading.WaitForText("JANE DOE")) << Shown().Dump();
  reading.Send("i");
  ASSERT_TRUE(reading.WaitForText("Good Luck! - Press Enter")) << Shown().Dump();
  ScreenModel expected = Shown().Screen();
  reading.SendSignal(SIGTERM);
  ASSERT_TRUE(reading.WaitForEnd());

  PtySession& stalled = Start({"1"});
  ASSERT_TRUE(stalled.WaitForText("JANE DOE")) << Shown().Dump();
  stalled.Send(ManyScreens() + "i");
  for (int i = 0; i < 5; ++i) stalled.Resize(25, 80);
  ASSERT_TRUE(stalled.WaitUntil([&](const TerminalReader& shown) {
    for (int row = 1; row <= 23; ++row) {
      if (shown.Screen().RowText(row) != expected.RowText(row)) return false;
    }
    return true;
  })) << Shown().Dump();
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column)
      ASSERT_EQ(Shown().Screen().Cell(column, row), expected.Cell(column, row))
          << column << ";" << row;
  }
  stalled.Send("\rqn");
  ExpectEnd(0);
}

// Output into a pipe that is not read (`tolvex 1 | sleep 9999`): the door still acts on a
// signal and ends.
TEST_F(DoorInTerminal, AnUnreadPipeOnStdoutDoesNotKeepASignalFromEndingTheDoor) {
  WriteCallerNode(directory_);
  UnreadPipeSession door(Door, {"1"}, directory_.Path());
  ASSERT_TRUE(door.WaitUntilFilled());
  door.SendSignal(SIGTERM);
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end) << "the door hung on its unread pipe";
  EXPECT_TRUE(end->Exited);
  EXPECT_EQ(end->Code, 128 + SIGTERM);
}

// Keys typed while the door starts are the door's first keys, not thrown away.
// A bulletin path that cannot be written ends the door at the farewell with the error number,
// the report on the sysop's screen, and the terminal put back.
TEST_F(DoorInTerminal, ABulletinThatCannotBeWrittenEndsWithItsErrorNumber) {
  WriteCallerNode(directory_);
  directory_.WriteFile("tolvex1.cfg",
                       ScratchDir::DosLines({"COM1", "NO", "1 dorinfo1.def",
                                             "missing\\folder\\tolvex.ans", "DaDave.asc"}));
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("(S)tart Game")) << Shown().Dump();
  door.Send("qn");
  ExpectEnd(ENOENT);
  EXPECT_TRUE(Shown().Find("Thanks for Playing")) << Shown().Dump();
  EXPECT_TRUE(Shown().Find("missing/folder/tolvex.ans")) << Shown().Dump();
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "DaDave.asc"));
}

TEST_F(DoorInTerminal, KeysTypedAheadAreKept) {
  WriteCallerNode(directory_);
  Start({"1"}, 25, "qn");
  ExpectEnd(0);
  // "Q" asked about the high scores and "N" went on to the farewell, which wrote the bulletins
  // and wiped the screen.
  EXPECT_TRUE(std::filesystem::exists(directory_.Path() / "DaDave.asc")) << Shown().Dump();
  EXPECT_FALSE(Shown().Find("Would you like to see the High Scores? [Y/N]")) << Shown().Dump();
}

// A stop the door cannot see (SIGSTOP), while which a shell sets the terminal its own way:
// continued, the door takes raw mode again and draws the whole screen anew.
TEST_F(DoorInTerminal, ContinuedAfterAStopTheDoorTakesTheTerminalAgain) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  ASSERT_TRUE(KeyboardRaw());
  door.SendSignal(SIGSTOP);
  ASSERT_TRUE(door.WaitForStop());
  door.SetSettings(door.SettingsBefore());
  door.Terminal().MarkAllCells('#');
  door.SendSignal(SIGCONT);
  ASSERT_TRUE(door.WaitUntil([](const TerminalReader& shown) {
    return !shown.Find("#") && shown.ShowsAt(7, 25, "JANE DOE");
  })) << Shown().Dump();
  EXPECT_TRUE(KeyboardRaw());
  door.Send("i");
  ASSERT_TRUE(door.WaitForText("Tolvex Instructions")) << Shown().Dump();
  door.Send("\rqn");
  ExpectEnd(0);
}

// Job control as a sysop meets it: the door run from an interactive shell, stopped as a job
// and brought back with fg. Stopped, the shell gets its terminal back with line wrap and its
// size; brought back, the door takes the keyboard raw again and draws the whole screen.
TEST_F(DoorInTerminal, StoppedFromTheShellAndBroughtBackTheDoorGoesOn) {
  WriteCallerNode(directory_);
  // The shell's prompt and messages go to stderr: onto the terminal with them.
  session_.emplace("/bin/bash",
                   std::vector<std::string>{"-c", "exec bash --norc --noprofile -i 2>&1"},
                   directory_.Path(), 24);
  PtySession& shell = *session_;
  ASSERT_TRUE(shell.WaitForText("bash-")) << Shown().Dump() << shell.ErrorOutput();
  pid_t shellGroup = shell.ForegroundGroup();
  shell.Send(Door + " 1\r");
  ASSERT_TRUE(shell.WaitForText("JANE DOE")) << Shown().Dump();
  pid_t door = shell.ForegroundGroup();
  ASSERT_NE(door, shellGroup);
  EXPECT_FALSE(Shown().LineWrap());

  // What the terminal's Ctrl-Z does: SIGTSTP to the foreground job.
  kill(-door, SIGTSTP);
  ASSERT_TRUE(shell.WaitForText("Stopped")) << Shown().Dump();
  EXPECT_TRUE(Shown().LineWrap()) << "line wrap was left off for the shell";
  EXPECT_EQ(Shown().WindowRequests().back(), "8;24;80");
  EXPECT_EQ(shell.ForegroundGroup(), shellGroup);

  shell.Terminal().MarkAllCells('#');
  shell.Send("fg\r");
  ASSERT_TRUE(shell.WaitUntil([](const TerminalReader& shown) {
    return !shown.Find("#") && shown.ShowsAt(2, 24, "JANE DOE");
  })) << Shown().Dump();
  EXPECT_FALSE(Shown().LineWrap());
  EXPECT_EQ(Shown().WindowRequests().back(), "8;25;80");
  EXPECT_TRUE(KeyboardRaw());
  shell.Send("i");
  ASSERT_TRUE(shell.WaitForText("Tolvex Instructions")) << Shown().Dump();
  shell.Send("\r");
  ASSERT_TRUE(shell.WaitForText("Number Board")) << Shown().Dump();
  shell.Send("qn");
  ASSERT_TRUE(shell.WaitUntil([&](const TerminalReader&) {
    return shell.ForegroundGroup() == shellGroup;
  })) << Shown().Dump();
  shell.Send("echo door-ended-$?\r");
  ASSERT_TRUE(shell.WaitForText("door-ended-0")) << Shown().Dump();
  EXPECT_TRUE(Shown().LineWrap());
  shell.Send("exit\r");
  ASSERT_TRUE(shell.WaitForEnd());
}

// The door's console does not block, yet the open terminal it shares with the shell stays as
// the shell has it: a door killed outright leaves no non-blocking terminal behind.
TEST_F(DoorInTerminal, TheTerminalSharedWithTheShellIsNeverMadeNonBlocking) {
  WriteCallerNode(directory_);
  PtySession& door = Start({"1"});
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  EXPECT_FALSE(door.SharedFileFlags() & O_NONBLOCK);
  door.SendSignal(SIGKILL);
  ASSERT_TRUE(door.WaitForEnd());
  EXPECT_FALSE(door.SharedFileFlags() & O_NONBLOCK);
}

// A signal that the door's starter set to be ignored (a host's own choice) stays ignored.
TEST_F(DoorInTerminal, ASignalIgnoredByTheStarterStaysIgnored) {
  WriteCallerNode(directory_);
  signal(SIGUSR1, SIG_IGN);
  PtySession& door = Start({"1"});
  signal(SIGUSR1, SIG_DFL);
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << Shown().Dump() << door.ErrorOutput();
  door.SendSignal(SIGUSR1);
  door.Send("i");
  ASSERT_TRUE(door.WaitForText("Tolvex Instructions")) << Shown().Dump();
  door.SendSignal(SIGTERM);
  ExpectEnd(128 + SIGTERM);
}

}  // namespace
