// Terminal output: the colour-and-cursor texts, the thousands separators, the speaker tone, and
// what SendText does for a local and for a remote caller.
#include "door/caller/terminal_output.h"

#include <gtest/gtest.h>

#include "door/startup/drop_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

namespace {

class TerminalOutputTest : public ::testing::Test {
 protected:
  // A lost carrier is logged in the current directory; keep it out of wherever tests run.
  ScratchDir dir_;
  void SetUp() override {
    StartSimulation();
    InitOutput();
    LocalMode = true;
  }
};

struct ColorCase {
  int Foreground, Background, Row, Column;
  const char* Expected;
};

TEST_F(TerminalOutputTest, SetColorAtComposesOneColourAndCursorText) {
  const ColorCase cases[] = {
      {4, 7, 8, 46, "\x1b[0;31;47m\x1b[8;46H"},
      {14, 7, 13, 59, "\x1b[1;33;47m\x1b[13;59H"},
      {8, 0, 1, 1, "\x1b[1;30;40m\x1b[1;1H"},
      {0, 7, 22, 60, "\x1b[0;30;47m\x1b[22;60H"},
  };
  for (const ColorCase& c : cases) {
    TakeNewConsoleBytes();
    SetColorAt(c.Foreground, c.Background, c.Row, c.Column);
    EXPECT_EQ(TakeNewConsoleBytes(), c.Expected) << c.Foreground << "," << c.Background;
  }
}

TEST_F(TerminalOutputTest, SetColorAtGivesEveryPcColourOnTheTerminal) {
  // From a reset terminal, every index pair must come out as that PC colour at that cell.
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      ScreenModel screen;
      StartSimulation();
      InitOutput();
      LocalMode = true;
      SendText(EscPrefix + "0m");
      SetColorAt(foreground, background, 3 + background, 10 + foreground);
      SendText("X");
      screen.Feed(SimConsoleBytes());
      const ScreenCell& cell = screen.Cell(10 + foreground, 3 + background);
      EXPECT_EQ(cell.Character, 'X');
      EXPECT_EQ(cell.Attribute, MakeAttribute(foreground, background))
          << "fg " << foreground << " bg " << background;
    }
  }
}

TEST_F(TerminalOutputTest, FormatThousandsGroupsDigitsFromTheRight) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},
      {"999", "999"},
      {"1000", "1,000"},
      {"1234", "1,234"},
      {"12345", "12,345"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"12345678", "12,345,678"},
      {"123456789", "123,456,789"},
      {"1234567890", "1,234,567,890"},
      {"-100", "-100"},
      {"-1000", "-1,000"},
      {"-2500000", "-2,500,000"},
      {"-2147483648", "-2,147,483,648"},
      {"", ""},
      {"-", "-"},
  };
  for (const auto& [input, expected] : cases) {
    std::string text = input;
    FormatThousands(text);
    EXPECT_EQ(text, expected) << input;
  }
}

TEST_F(TerminalOutputTest, PlayToneSoundsForItsMilliseconds) {
  PlayTone(1800, 75);
  PlayTone(1400, 75);
  ExpectStartUpErrorTones();
}

TEST_F(TerminalOutputTest, LocalCallerSeesTheTextOnTheConsoleOnly) {
  // No port is open: a remote caller would be ended here, a local one never asks for carrier.
  auto end = RunUntilEnd([] { SendText("Hello"); });
  EXPECT_FALSE(end.has_value());
  EXPECT_EQ(ConsoleScreen().RowText(1, 1, 5), "Hello");
}

TEST_F(TerminalOutputTest, RemoteCallerWithoutCarrierEndsTheVisitAfterTheLocalEcho) {
  LocalMode = false;
  auto end = RunUntilEnd([] { SendText("Hello"); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(ConsoleScreen().RowText(1, 1, 5), "Hello");
}

TEST_F(TerminalOutputTest, RemoteCallerWithoutCarrierEndsEvenOnAnEmptyText) {
  LocalMode = false;
  auto end = RunUntilEnd([] { SendText(""); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
}

}  // namespace
