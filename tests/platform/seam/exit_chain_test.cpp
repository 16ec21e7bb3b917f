// The end of the program: the exit chain runs once, in order, on every way out, and a file
// error ends the program with its error number.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/seam/platform.h"
#include "tests/support/sim_platform.h"

namespace {

std::string Trail;
ExitHandler SavedByFirst = nullptr;
ExitHandler SavedBySecond = nullptr;

void FirstHandler() {
  Trail += "first ";
  SetExitHandler(SavedByFirst);
}

void SecondHandler() {
  Trail += "second ";
  SetExitHandler(SavedBySecond);
}

void InstallBoth() {
  SavedByFirst = GetExitHandler();
  SetExitHandler(FirstHandler);
  SavedBySecond = GetExitHandler();
  SetExitHandler(SecondHandler);
}

class ExitChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation();
    Trail.clear();
  }
};

TEST_F(ExitChainTest, HandlersRunLastInstalledFirstWhenTheBodyReturns) {
  int code = RunProgram([] { InstallBoth(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Trail, "second first ");
}

TEST_F(ExitChainTest, EndProgramFromDeepInsideRunsTheChainWithItsCode) {
  int code = RunProgram([] {
    InstallBoth();
    EndProgram(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Trail, "second first ");
}

TEST_F(ExitChainTest, EndSessionIsExitCodeZero) {
  int code = RunProgram([] {
    InstallBoth();
    EndSession();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Trail, "second first ");
}

TEST_F(ExitChainTest, FileErrorReportsItsNumberAndEndsWithIt) {
  int code = RunProgram([] {
    InstallBoth();
    ReportFileError(ENOSPC, "tolvex.dat");
  });
  EXPECT_EQ(code, ENOSPC);
  EXPECT_EQ(Trail, "second first ");
  std::string report = ConsoleScreen().RowText(2);
  EXPECT_NE(report.find(std::to_string(ENOSPC)), std::string::npos) << report;
  EXPECT_NE(report.find("tolvex.dat"), std::string::npos) << report;
  // The report is the sysop's: nothing of it went down the ANSI stream to a caller.
  EXPECT_EQ(SimConsoleBytes(), "");
}

// A lock that waited too long, the deadlock refused and a name too long end the program with
// Linux's numbers and words on every system, however its C library numbers them.
TEST_F(ExitChainTest, FileErrorsEndWithLinuxsNumbersAndWords) {
  struct LinuxCase {
    int Number;
    int LinuxNumber;
    const char* Words;
  };
  for (const LinuxCase& c : {LinuxCase{ETIMEDOUT, 110, "Connection timed out"},
                             LinuxCase{EDEADLK, 35, "Resource deadlock avoided"},
                             LinuxCase{ENAMETOOLONG, 36, "File name too long"},
                             LinuxCase{EACCES, 13, "Permission denied"}}) {
    int code = RunProgram([&] { ReportFileError(c.Number, "tolvex.lck"); });
    EXPECT_EQ(code, c.LinuxNumber) << c.Words;
    EXPECT_EQ(FileErrorText(c.Number, "tolvex.lck"),
              "File error " + std::to_string(c.LinuxNumber) + " (" + c.Words + "): tolvex.lck");
  }
}

}  // namespace
