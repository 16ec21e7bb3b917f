// The farewell screen: the picture, the bulletins written while it is up, the hold and the
// wipe; and a bulletin that cannot be written.
#include "door/records/farewell.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/caller/door_values.h"
#include "door/startup/node_config.h"
#include "platform/files/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

class FarewellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    SetCaller("CAROL", "C");
    EndMinute = 14 * 60 + 5 + 60;
    NodeConfig.AnsiBulletinPath = "tolvex.ans";
    NodeConfig.AsciiBulletinPath = "tolvex.asc";
    WritePlayerFile({{"CAROL C", "03-05-1994", "700"}});
  }

  // What the caller saw before the wipe began.
  static ScreenModel PictureBeforeTheWipe() {
    std::string bytes = SimConsoleBytes();
    ScreenModel screen;
    screen.Feed(bytes.substr(0, bytes.find("\x1b[0m\x1b[12;1H")));
    return screen;
  }

  ScratchDir dir_;
};

TEST_F(FarewellTest, ThePictureStaysThreeSecondsAndIsWipedFromTheBottomUp) {
  EXPECT_EQ(RunUntilEnd(ShowFarewell), std::nullopt);
  ScreenModel picture = PictureBeforeTheWipe();
  EXPECT_EQ(picture.RowText(2, 20, 37), "Thanks for Playing");
  EXPECT_EQ(picture.Cell(20, 2).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(picture.RowText(7, 25, 33), " Ver 1.0 ");
  EXPECT_EQ(picture.Cell(26, 7).Attribute, MakeAttribute(0, 7));
  // The left panel is raised, the card's panel sunken.
  EXPECT_EQ(picture.Cell(10, 1).Attribute, MakeAttribute(15, 7));
  EXPECT_EQ(picture.Cell(48, 6).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(picture.Cell(49, 6).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(picture.Cell(68, 6).Attribute, MakeAttribute(15, 7));
  // The card: three rows of four numbers, three of them blinking.
  const char* rows[] = {"01", "02", "03", "04", "11", "12", "13", "14", "21", "22", "23", "24"};
  for (int i = 0; i < 12; ++i) {
    int row = 3 + 3 * (i / 4);
    int column = 52 + 4 * (i % 4);
    std::string number = rows[i];
    EXPECT_EQ(picture.RowText(row, column, column + 1), number);
    bool blinks = number == "02" || number == "23" || number == "24";
    EXPECT_EQ(picture.Cell(column, row).Attribute,
              blinks ? MakeAttribute(14, 1, true) : MakeAttribute(15, 7))
        << number;
  }
  // The logo's blocks are bright blue on blue, the cells between them grey.
  EXPECT_EQ(picture.Cell(15, 4).Character, 0xDB);
  EXPECT_EQ(picture.Cell(15, 4).Attribute, MakeAttribute(9, 1));
  EXPECT_EQ(picture.Cell(20, 4).Attribute, MakeAttribute(0, 7));

  EXPECT_EQ(SimElapsedMs(), 3500);
  ScreenModel after = SimCallerScreen();
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(after.RowText(row), std::string(ScreenColumns, ' ')) << row;
  EXPECT_EQ(after.Cell(20, 2).Attribute, MakeAttribute(7, 0));
  EXPECT_EQ(after.CursorColumn(), 1);
  EXPECT_EQ(after.CursorRow(), 1);
  EXPECT_EQ(after.CurrentAttribute(), MakeAttribute(7, 0));

  // Both bulletins were written.
  EXPECT_NE(ReadWholeFile("tolvex.ans").value_or("").find("CAROL C"), std::string::npos);
  EXPECT_NE(ReadWholeFile("tolvex.asc").value_or("").find("CAROL C"), std::string::npos);
}

TEST_F(FarewellTest, ABulletinThatCannotBeWrittenIsFatalAndTheFarewellStays) {
  const std::pair<const char*, const char*> cases[] = {
      {"no\\such\\folder\\tolvex.ans", "tolvex.asc"},
      {"tolvex.ans", "no/such/folder/tolvex.asc"},
  };
  for (const auto& [ansi, ascii] : cases) {
    SetUp();
    NodeConfig.AnsiBulletinPath = ansi;
    NodeConfig.AsciiBulletinPath = ascii;
    EXPECT_EQ(RunUntilEnd(ShowFarewell), ENOENT) << ansi;
    EXPECT_EQ(SimElapsedMs(), 0) << ansi;
    EXPECT_EQ(SimCallerScreen().RowText(2, 20, 37), "Thanks for Playing") << ansi;
    // The report names the file on the sysop's screen.
    EXPECT_NE(ConsoleScreen().RowText(24).find("no/such/folder"), std::string::npos)
        << ConsoleScreen().RowText(24);
  }
}

}  // namespace
