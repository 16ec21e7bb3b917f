// The end of a visit by a file error: a caller on a line with its carrier reads a sentence for a
// few seconds first; one at the local console, or whose line is gone, is not waited for.
#include "door/caller/file_error_end.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/serial/com_port.h"
#include "platform/machine/machine.h"
#include "platform/seam/platform.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

TEST(FileErrorEndTest, TheCallerOnTheLineIsToldBeforeTheDoorEnds) {
  struct Case {
    const char* Name;
    bool Local;
    bool Carrier;
    bool Told;
  };
  const Case cases[] = {
      {"a caller on the line", false, true, true},
      {"a caller whose carrier is gone", false, false, false},
      {"a caller at the local console", true, true, false},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartSimulation();
    InitOutput();
    AttachSimLine(1);
    std::uint16_t result = 0;
    ComOpen(1, result);
    ASSERT_EQ(result, 0);
    LocalMode = c.Local;
    SetSimCarrier(c.Carrier);
    ServiceSerialLines();
    EXPECT_EQ(RunUntilEnd([] { EndForFileError(ENOSPC, "tolvex.dat"); }), ENOSPC);
    EXPECT_EQ(SimLineScreen().RowText(22).find(FileErrorSentence) != std::string::npos, c.Told);
    EXPECT_EQ(SimElapsedMs() >= FileErrorShownMs, c.Told) << SimElapsedMs();
    EXPECT_LE(SimElapsedMs(), FileErrorShownMs + 500);
    // The sysop's console names the error and the file either way.
    bool reported = false;
    for (int row = 1; row <= ScreenRows; ++row)
      reported =
          reported || ConsoleScreen().RowText(row).find("File error 28") != std::string::npos;
    EXPECT_TRUE(reported);
    ComClose();
  }
}

}  // namespace
