// The carrier-loss log: the five-line entry, appended and never interleaved when nine nodes
// lose their callers at once, and the loss noticed where the door looks for it.
#include "door/caller/carrier_log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/text/cp437.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

std::string ReadLog() {
  std::ifstream in("tolvex.log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Entry(const std::string& date, const std::string& time, const std::string& name) {
  return ScratchDir::DosLines({"  Tolvex On-Line Game error checking   ",
                               "          carrier dropped!!           ",
                               "       On " + date + "  At " + time, "           by " + name,
                               "  ────═══════════════════════════────"_cp437});
}

class CarrierLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation(1994, 3, 5, 21, 47, 0);
    InitOutput();
    CallerInfo.FirstName = "JANE";
    CallerInfo.LastName = "DOE";
  }
  ScratchDir dir_;
};

TEST_F(CarrierLogTest, TheFirstLossCreatesTheLogWithOneEntry) {
  auto end = RunUntilEnd(LogCarrierLoss);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(ReadLog(), Entry("03-05-1994", "21:47", "JANE DOE"));
  // Nothing was shown or sent.
  EXPECT_EQ(SimConsoleBytes(), "");
}

TEST_F(CarrierLogTest, LaterLossesAppendAndACallerWithoutNamesGivesOneBlank) {
  dir_.WriteFile("tolvex.log", "older lines\r\n");
  RunUntilEnd(LogCarrierLoss);
  SetSimTime(9, 7);
  CallerInfo.FirstName.clear();
  CallerInfo.LastName.clear();
  RunUntilEnd(LogCarrierLoss);
  EXPECT_EQ(ReadLog(), "older lines\r\n" + Entry("03-05-1994", "21:47", "JANE DOE") +
                           Entry("03-05-1994", "09:07", " "));
}

TEST_F(CarrierLogTest, NineNodesLosingCallersAtOnceWriteWholeEntries) {
  constexpr int Nodes = 9;
  constexpr int EntriesEach = 60;
  std::vector<pid_t> children;
  for (int node = 1; node <= Nodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A long name makes each entry long enough to be cut, were it written in pieces.
      CallerInfo.FirstName = "NODE" + std::to_string(node);
      CallerInfo.LastName = std::string(200, static_cast<char>('A' + node));
      for (int i = 0; i < EntriesEach; ++i) RunProgram(LogCarrierLoss);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);

  std::string log = ReadLog();
  std::map<int, int> entriesOf;
  std::size_t at = 0;
  while (at < log.size()) {
    bool matched = false;
    for (int node = 1; node <= Nodes && !matched; ++node) {
      std::string entry = Entry(
          "03-05-1994", "21:47",
          "NODE" + std::to_string(node) + " " + std::string(200, static_cast<char>('A' + node)));
      if (log.compare(at, entry.size(), entry) == 0) {
        ++entriesOf[node];
        at += entry.size();
        matched = true;
      }
    }
    ASSERT_TRUE(matched) << "no whole entry at byte " << at;
  }
  for (int node = 1; node <= Nodes; ++node) EXPECT_EQ(entriesOf[node], EntriesEach) << node;
}

// The loss as the door meets it: a remote caller's carrier drops while the door waits for a
// key, during a pause, or before a text goes out.
// A disk that fills part-way through an entry: the piece written is taken back, so the log
// stays whole entries and the next loss appends after the last whole one.
TEST_F(CarrierLogTest, AnEntryCutShortByAFullDiskLeavesNoPieceBehind) {
  ASSERT_EQ(RunUntilEnd(LogCarrierLoss), 0);
  const std::string first = ReadLog();
  // The write that the replacement goes on to.
  static decltype(FileSystemCalls::Write) writeUnder;
  writeUnder = FileSystem.Write;
  FileSystem.Write = [](int descriptor, const void* buffer, size_t size) -> ssize_t {
    static bool full = false;
    if (full) return errno = ENOSPC, -1;
    full = true;
    return writeUnder(descriptor, buffer, size / 3);
  };
  EXPECT_EQ(RunUntilEnd(LogCarrierLoss), 0);
  RestoreFileSystem();
  EXPECT_EQ(ReadLog(), first);
  ASSERT_EQ(RunUntilEnd(LogCarrierLoss), 0);
  EXPECT_EQ(ReadLog(), first + first);
}

TEST_F(CarrierLogTest, ACarrierThatDropsWhileTheDoorWaitsIsLoggedAndEndsTheDoor) {
  EndMinute = 21 * 60 + 47 + 60;
  AttachSimLine(1);
  std::uint16_t result = 0;
  ComOpen(1, result);
  ASSERT_EQ(result, 0);
  SetSimCarrier(false, 90 * 1000);
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(SimElapsedMs(), 90 * 1000);
  EXPECT_EQ(ReadLog(), Entry("03-05-1994", "21:48", "JANE DOE"));
}

TEST_F(CarrierLogTest, ACarrierLostDuringAPauseIsLoggedAtTheNextText) {
  AttachSimLine(1);
  std::uint16_t result = 0;
  ComOpen(1, result);
  SetSimCarrier(false, 500);
  auto end = RunUntilEnd([] {
    SendText("before");
    Delay(3000);
    SendText("after");
  });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(SimLineOutput(), "before");
  EXPECT_EQ(ReadLog(), Entry("03-05-1994", "21:47", "JANE DOE"));
  // The sysop still saw the text that did not reach the line.
  EXPECT_EQ(SimConsoleBytes(), "beforeafter");
}

TEST_F(CarrierLogTest, ALocalCallerNeverWritesAnEntry) {
  LocalMode = true;
  EndMinute = 21 * 60 + 47 + 60;
  TypeKeysAfter(10 * 1000, "x");
  auto end = RunUntilEnd([] {
    SendText("text");
    GetCallerKey();
  });
  EXPECT_FALSE(end.has_value());
  EXPECT_EQ(ReadLog(), "");
}

}  // namespace
