// A caller's name that holds control characters, through every place that shows it: the User
// Info box, the sysop's status bar, the carrier-loss log and the bulletins each show every
// control as "?", and nothing of the name steers a screen; the player file keeps its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/board/game_state.h"
#include "door/board/user_info.h"
#include "door/caller/carrier_log.h"
#include "door/caller/time_limit.h"
#include "door/records/high_scores.h"
#include "door/records/player_file.h"
#include "door/startup/node_config.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "tests/support/hostile_names.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

constexpr std::string_view Mark = "MARK";

class HostileNamesTest : public ::testing::TestWithParam<HostileName> {
 protected:
  void SetUp() override {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    SetCaller(std::string(GetParam().Given), "DOE");
    NodeConfig.AnsiBulletinPath = "TOLVEX.ANS";
    NodeConfig.AsciiBulletinPath = "TOLVEX.ASC";
    // A cell that no name may reach: a clear, a cursor move or a scroll would take it away.
    ConsolePutAt(1, 1, MakeAttribute(7, 0), Mark);
  }

  static std::string Given() { return std::string(GetParam().Given) + " DOE"; }
  static std::string Shown() { return std::string(GetParam().Shown) + " DOE"; }

  // The row shows the harmless name in the colour given, and the mark is still there.
  static void ExpectShownOnRow(int row, std::uint8_t colour) {
    const ScreenModel& screen = ConsoleScreen();
    std::size_t at = screen.RowText(row).find(Shown());
    ASSERT_NE(at, std::string::npos) << screen.RowText(row);
    for (std::size_t i = 0; i < Shown().size(); ++i)
      EXPECT_EQ(screen.Cell(static_cast<int>(at + i) + 1, row).Attribute, colour);
    EXPECT_EQ(screen.RowText(1, 1, 4), Mark);
    EXPECT_EQ(screen.BellCount(), 0);
  }

  ScratchDir dir_;
};

TEST_P(HostileNamesTest, TheUserInfoBoxShowsTheNameHarmlessly) {
  ShowUserInfo();
  ExpectShownOnRow(5, MakeAttribute(14, 7));
}

TEST_P(HostileNamesTest, TheStatusBarShowsTheNameHarmlessly) {
  ShowStatusBar();
  ExpectShownOnRow(25, MakeAttribute(14, 7));
}

// A sysop reads the log with cat or tail -f: the entry is its five lines, and the name's line
// holds no control character.
TEST_P(HostileNamesTest, TheCarrierLossLogHoldsTheNameHarmlessly) {
  RunUntilEnd([] { LogCarrierLoss(); });
  std::string log = ReadWholeFile("tolvex.log").value_or("");
  EXPECT_NE(log.find("\r\n           by " + Shown() + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 5) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
}

// The record keeps the name as the drop file gave it; the bulletins show it harmless.
TEST_P(HostileNamesTest, TheBulletinsShowTheNameHarmlesslyAndThePlayerFileKeepsItsBytes) {
  AdmitPlayer();
  GameState.ScoreText = "500";
  StoreScore();
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, Given());
  WriteBulletins();
  for (const char* bulletin : {"TOLVEX.ANS", "TOLVEX.ASC"}) {
    std::string text = ReadWholeFile(bulletin).value_or("");
    EXPECT_NE(text.find(Shown()), std::string::npos) << bulletin << "\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNamesTest, ::testing::ValuesIn(HostileNames));

}  // namespace
