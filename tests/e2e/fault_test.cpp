// Faults injected through the platform seam of the real door (the door's program linked with
// the tests' fault injector): a remote caller on COM1 plays a whole visit while the Nth write
// to a file or to the line fails. A file error ends the door with its error number, a line
// that fails is the carrier lost (the log entry, exit code 0), an interrupted or short write is
// carried on; every shared file is left whole and the console and the line are put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"
#include "tests/support/whole_game.h"

namespace {

const std::string Harness = DOOR_HARNESS_BINARY;
const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";

// How far the visit goes before the fault ends it.
enum class Stage {
  BeforeTheBoard,  // the admission's rewrite of the player file
  AtTheStore,      // the game's store, after the last turn
  Somewhere,       // the line: wherever its Nth write falls
  TheFarewell,     // the farewell shows: the bulletins are written while it is up
};

struct FaultCase {
  const char* Fault;
  Stage Ends;
  int Code;
};

class FaultInjection : public testing::Test {
 protected:
  // A node of its own for each case, with the caller's line linked as COM1.
  void Fresh() {
    console_.reset();
    line_.reset();
    directory_.reset();
    directory_.emplace();
    WriteRemoteCallerNode(*directory_, "2400 BAUD,N,8,1");
    line_.emplace(directory_->Path());
  }
  void SetUp() override { Fresh(); }

  // Waits for the far end to show something, or for the door to end first.
  // The sysop's console is read meanwhile, as a sysop's terminal would be, so that the door's
  // last picture and any report reach it.
  bool WaitOnLine(const std::function<bool(const ScreenModel&)>& condition) {
    for (std::int64_t until = TestClockMs() + PtyTimeoutMs; TestClockMs() < until;) {
      if (line_->WaitUntil(condition, 10)) return true;
      // The door hands what it sent to the line as it ends (a fatal error in the middle of a
      // screen leaves no wait for it to go out before): what is on its way still counts.
      if (console_->WaitForEnd(10)) return line_->WaitUntil(condition, 500);
    }
    return false;
  }
  bool WaitForLineText(std::string_view text) {
    return WaitOnLine([&](const ScreenModel& screen) { return ScreenShows(screen, text); });
  }

  // The caller plays a game and leaves, as far as the door lets them; how far they came.
  Stage Visit() {
    if (!WaitForLineText(MenuLine)) return Stage::BeforeTheBoard;
    if (!PlayWholeGame([&](std::string_view keys) { line_->Send(keys); },
                       [&](const auto& condition) { return WaitOnLine(condition); }))
      return Stage::Somewhere;
    line_->Send("\r");
    if (!WaitForLineText("Day or Quit? [M/Q]:")) return Stage::AtTheStore;
    line_->Send("q");
    if (!WaitForLineText("Would you like to see the High Scores? [Y/N]")) return Stage::Somewhere;
    line_->Send("n");
    if (!WaitForLineText("Thanks for Playing")) return Stage::Somewhere;
    return Stage::TheFarewell;
  }

  std::optional<std::string> File(const char* name) {
    return ReadWholeFile((directory_->Path() / name).string());
  }

  void ExpectEverySharedFileWhole(const FaultCase& c) {
    for (const auto& entry : std::filesystem::directory_iterator(directory_->Path())) {
      std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".dat."), std::string::npos) << c.Fault << ": " << name << " left";
      EXPECT_EQ(name.find(".ans."), std::string::npos) << c.Fault << ": " << name << " left";
      EXPECT_EQ(name.find(".asc."), std::string::npos) << c.Fault << ": " << name << " left";
    }
    if (std::optional<std::string> players = File("tolvex.dat")) {
      EXPECT_EQ(players->size() % 80, 0u) << c.Fault;
      if (!players->empty()) {
        EXPECT_EQ(players->substr(0, 9), "\x08JANE DOE") << c.Fault;
      }
    }
    for (const char* bulletin : {"DaDave.ans", "DaDave.asc"}) {
      if (std::optional<std::string> text = File(bulletin)) {
        EXPECT_NE(text->find("JANE DOE"), std::string::npos) << c.Fault << " " << bulletin;
      }
    }
  }

  void Run(const FaultCase& c) {
    SCOPED_TRACE(c.Fault);
    console_.emplace(Harness, std::vector<std::string>{std::string("--fault=") + c.Fault, "1"},
                     directory_->Path());
    Stage reached = Visit();
    if (c.Ends != Stage::Somewhere) {
      EXPECT_EQ(static_cast<int>(reached), static_cast<int>(c.Ends));
    }
    std::optional<ProgramEnd> end = console_->WaitForEnd();
    ASSERT_TRUE(end) << "the door did not end\n" << console_->Terminal().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, c.Code) << console_->Terminal().Dump() << console_->ErrorOutput();
    EXPECT_TRUE(SameSettings(console_->Settings(), console_->SettingsBefore()));
    EXPECT_TRUE(SameSettings(line_->Settings(), line_->SettingsBefore()))
        << "the line's settings were not put back";
    ExpectEverySharedFileWhole(c);
    std::optional<std::string> strikes = File("fault-strikes");
    ASSERT_TRUE(strikes);
    EXPECT_GE(std::atoi(strikes->c_str()), 1) << "the fault struck nothing";

    std::optional<std::string> log = File("tolvex.log");
    if (c.Ends == Stage::Somewhere) {
      // The carrier-loss path: one whole entry for the caller.
      ASSERT_TRUE(log) << "no carrier-loss entry";
      EXPECT_EQ(log->find("  Tolvex On-Line Game error checking   \r\n"), 0u) << *log;
      EXPECT_NE(log->find("\r\n           by JANE DOE\r\n"), std::string::npos) << *log;
    } else {
      EXPECT_FALSE(log) << *log;
    }
  }

  std::optional<ScratchDir> directory_;
  std::optional<LinePty> line_;
  std::optional<PtySession> console_;
};

TEST_F(FaultInjection, AFileWriteThatFailsEndsTheDoorWithItsErrorNumberAndLeavesTheFilesWhole) {
  const FaultCase cases[] = {
      {"file:tolvex.dat,1,EIO", Stage::BeforeTheBoard, EIO},
      {"file:tolvex.dat,2,ENOSPC", Stage::AtTheStore, ENOSPC},
      {"file:DaDave.ans,1,EIO", Stage::TheFarewell, EIO},
      {"file:DaDave.asc,1,ENOSPC", Stage::TheFarewell, ENOSPC},
  };
  for (const FaultCase& c : cases) {
    Fresh();
    Run(c);
    // The sysop is told the error number and the file.
    EXPECT_TRUE(console_->Terminal().Find("File error " + std::to_string(c.Code) + " ("))
        << console_->Terminal().Dump();
    std::optional<std::string> players = File("tolvex.dat");
    if (c.Ends == Stage::BeforeTheBoard) {
      EXPECT_FALSE(players) << c.Fault;
    } else {
      ASSERT_TRUE(players) << c.Fault;
      // The store that failed left the admission's record; one that went through, the game's.
      if (c.Ends == Stage::AtTheStore) {
        EXPECT_EQ(PlayerFileFields(*players).at(0).MonthScore, "0") << c.Fault;
      }
    }
  }
}

TEST_F(FaultInjection, AnInterruptedOrShortFileWriteIsCarriedOnAndTheScoreIsKept) {
  const FaultCase cases[] = {
      {"file:tolvex.dat,1,EINTR", Stage::TheFarewell, 0},
      {"file:tolvex.dat,2,EINTR", Stage::TheFarewell, 0},
      {"file:tolvex.dat,1,short,every", Stage::TheFarewell, 0},
      {"file:DaDave,1,short,every", Stage::TheFarewell, 0},
  };
  for (const FaultCase& c : cases) {
    Fresh();
    Run(c);
    std::optional<std::string> players = File("tolvex.dat");
    ASSERT_TRUE(players && players->size() == 80) << c.Fault;
    EXPECT_NE(PlayerFileFields(*players).at(0).MonthScore, "0") << c.Fault;
    for (const char* bulletin : {"DaDave.ans", "DaDave.asc"}) {
      std::optional<std::string> text = File(bulletin);
      EXPECT_TRUE(text) << c.Fault << " " << bulletin;
    }
  }
}

TEST_F(FaultInjection, ALineWriteThatFailsIsTheCarrierLostAndOneInterruptedOrShortLosesNothing) {
  const FaultCase cases[] = {
      {"line,1,EIO", Stage::Somewhere, 0},
      {"line,30,EIO", Stage::Somewhere, 0},
      {"line,3,EINTR", Stage::TheFarewell, 0},
      {"line,1,short,every", Stage::TheFarewell, 0},
  };
  for (const FaultCase& c : cases) {
    Fresh();
    Run(c);
  }
}

// A configuration that cannot be opened for want of a descriptor (or of permission) is no
// missing file: the sysop sees the file error with its number, which is the exit code, and no
// "bad or missing" report; the log names the node and the error.
TEST_F(FaultInjection, AConfigurationThatCannotBeOpenedAtTheStartIsAFileError) {
  const std::pair<const char*, int> cases[] = {{"EMFILE", EMFILE}, {"EACCES", EACCES}};
  for (const auto& [name, error] : cases) {
    Fresh();
    console_.emplace(
        Harness,
        std::vector<std::string>{std::string("--fault=file-open:tolvex1.cfg,1,") + name, "1"},
        directory_->Path());
    const std::string report = FileErrorText(error, "tolvex1.cfg");
    EXPECT_TRUE(console_->WaitForText(report)) << name << "\n" << console_->Terminal().Dump();
    std::optional<ProgramEnd> end = console_->WaitForEnd();
    ASSERT_TRUE(end) << name;
    EXPECT_TRUE(end->Exited) << name;
    EXPECT_EQ(end->Code, error) << name;
    EXPECT_FALSE(console_->Terminal().Find("bad or missing")) << name;
    EXPECT_EQ(File("fault-strikes"), "1\n") << name;
    std::optional<std::string> log = File("tolvex.log");
    ASSERT_TRUE(log) << name;
    EXPECT_NE(log->find("Node 1 could not start on "), std::string::npos) << *log;
    EXPECT_NE(log->find(report), std::string::npos) << *log;
    EXPECT_FALSE(File("tolvex.dat")) << name;
  }
}

TEST_F(FaultInjection, ALogThatCannotBeWrittenStillEndsALostCarrierTheDesignedWay) {
  console_.emplace(Harness, std::vector<std::string>{"--fault=file:tolvex.log,1,EIO", "1"},
                   directory_->Path());
  ASSERT_TRUE(WaitForLineText(MenuLine)) << console_->Terminal().Dump();
  line_->HangUp();
  std::optional<ProgramEnd> end = console_->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->Exited);
  EXPECT_EQ(end->Code, 0);
  EXPECT_TRUE(SameSettings(console_->Settings(), console_->SettingsBefore()));
  std::optional<std::string> log = File("tolvex.log");
  EXPECT_TRUE(!log || log->empty()) << *log;
}

// A FIFO in the place of the log or of the player file (a sysop's mistake, or a program that
// waits to read it) is refused with the file error: the door never waits for its reader, also
// not at the end of a lost carrier.
TEST_F(FaultInjection, AFifoInTheLogsOrThePlayerFilesPlaceIsAFileErrorThatNeverBlocks) {
  for (const char* name : {"tolvex.log", "tolvex.dat"}) {
    SCOPED_TRACE(name);
    Fresh();
    ASSERT_EQ(mkfifo((directory_->Path() / name).c_str(), 0644), 0);
    console_.emplace(Harness, std::vector<std::string>{"1"}, directory_->Path());
    if (std::string(name) == "tolvex.log") {
      ASSERT_TRUE(WaitForLineText(MenuLine)) << console_->Terminal().Dump();
      line_->HangUp();
    }
    std::optional<ProgramEnd> end = console_->WaitForEnd();
    ASSERT_TRUE(end) << "the door did not end\n" << console_->Terminal().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, EINVAL) << console_->Terminal().Dump();
    EXPECT_TRUE(console_->Terminal().Find("File error 22 (Invalid argument): " + std::string(name)))
        << console_->Terminal().Dump();
    EXPECT_TRUE(SameSettings(console_->Settings(), console_->SettingsBefore()));
    EXPECT_TRUE(std::filesystem::is_fifo(directory_->Path() / name));
  }
}

// The seconds from now to a local moment, for a door's clock offset.
long long SecondsUntil(int year, int month, int day, int hour, int minute, int second) {
  std::tm moment{};
  moment.tm_year = year - 1900;
  moment.tm_mon = month - 1;
  moment.tm_mday = day;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  moment.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&moment) - std::time(nullptr));
}

// Two nodes whose clocks are half a minute apart at the month's turn: the node already in the
// new month crowns the old month's leader; the node still in the old month stores its game in
// the new month's table, and nothing rolls over a second time.
TEST_F(FaultInjection, TwoNodesWithSkewedClocksAtTheMonthsTurnCrownOneChampion) {
  directory_->WriteFile("tolvex.dat", RecordBytes({"LEADER L", "03-30-2027", "9000"}) +
                                          RecordBytes({"JANE DOE", "03-30-2027", "100"}));
  const std::string ahead = "--clock-offset=" + std::to_string(SecondsUntil(2027, 4, 1, 0, 0, 10));
  const std::string behind =
      "--clock-offset=" + std::to_string(SecondsUntil(2027, 3, 31, 23, 59, 40));
  const std::string champion = "LEADER L\r\n9,000\r\n";
  // The next call comes in on a line of its own.
  auto callOnANewLine = [&] {
    console_.reset();
    line_.reset();
    std::filesystem::remove(directory_->Path() / "COM1");
    line_.emplace(directory_->Path());
  };
  auto leaveAtTheMenu = [&] {
    ASSERT_TRUE(WaitForLineText(MenuLine)) << console_->Terminal().Dump();
    line_->Send("q");
    ASSERT_TRUE(WaitForLineText("Would you like to see the High Scores? [Y/N]"));
    line_->Send("n");
    std::optional<ProgramEnd> end = console_->WaitForEnd();
    ASSERT_TRUE(end && end->Exited && end->Code == 0) << console_->Terminal().Dump();
  };

  console_.emplace(Harness, std::vector<std::string>{ahead, "1"}, directory_->Path());
  leaveAtTheMenu();
  EXPECT_EQ(File("ruzazor.dat"), champion);

  callOnANewLine();
  console_.emplace(Harness, std::vector<std::string>{behind, "1"}, directory_->Path());
  EXPECT_EQ(static_cast<int>(Visit()), static_cast<int>(Stage::TheFarewell));
  std::optional<ProgramEnd> end = console_->WaitForEnd();
  ASSERT_TRUE(end && end->Exited && end->Code == 0) << console_->Terminal().Dump();
  std::optional<std::string> players = File("tolvex.dat");
  ASSERT_TRUE(players);
  ASSERT_EQ(players->size(), 80u);
  const RecordFields record = PlayerFileFields(*players).at(0);
  EXPECT_EQ(record.LastPlayed, "04-01-2027");  // the new month's, on its first day
  const std::string score = record.MonthScore;

  callOnANewLine();
  console_.emplace(Harness, std::vector<std::string>{ahead, "1"}, directory_->Path());
  leaveAtTheMenu();
  EXPECT_EQ(File("ruzazor.dat"), champion);
  players = File("tolvex.dat");
  ASSERT_TRUE(players && players->size() == 80u);
  EXPECT_EQ(PlayerFileFields(*players).at(0).MonthScore, score);
}

// A door whose admission waits for the lock that another program holds (a node stopped in the
// middle of a store) still ends at once for a signal or for the caller's hang-up.
TEST_F(FaultInjection, ADoorWaitingForAHeldLockEndsForASignalOrAHangUp) {
  struct Case {
    const char* What;
    int Signal;  // 0: the caller hangs up
    int Code;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"hang-up", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Fresh();
    // This test's own process holds the lock, as the stopped node would, and lets it go on
    // every way out of the case, a failed check included.
    std::string lockPath = (directory_->Path() / "tolvex.lck").string();
    struct HeldLock {
      int Descriptor;
      ~HeldLock() {
        if (Descriptor >= 0) close(Descriptor);
      }
    } held{open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
    ASSERT_GE(held.Descriptor, 0);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held.Descriptor, F_SETLK, &region), 0);

    console_.emplace(Harness, std::vector<std::string>{"1"}, directory_->Path());
    ASSERT_TRUE(WaitForLineText("Waiting for another node")) << console_->Terminal().Dump();
    // The sysop sees the note too.
    EXPECT_TRUE(console_->WaitForText("Waiting for another node")) << console_->Terminal().Dump();
    if (c.Signal != 0)
      console_->SendSignal(c.Signal);
    else
      line_->HangUp();
    // Within a second or two, not at the end of the wait's bound.
    std::optional<ProgramEnd> end = console_->WaitForEnd(5000);
    ASSERT_TRUE(end) << "the door did not end\n" << console_->Terminal().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, c.Code) << console_->Terminal().Dump();
    EXPECT_TRUE(SameSettings(console_->Settings(), console_->SettingsBefore()));
    // Nothing was written but, for the hang-up, the carrier-loss entry.
    EXPECT_FALSE(File("tolvex.dat"));
    EXPECT_EQ(File("tolvex.log").has_value(), c.Signal == 0);
  }
}

}  // namespace
