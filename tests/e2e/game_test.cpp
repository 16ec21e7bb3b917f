// A whole game as a caller at the local console plays it on the real door: ten turns of picks
// and draws, the turns and the hits as the board shows them, and the score they add up to.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

// Points for 0 to 15 hits, as the board's Pay Off box lists them.
constexpr std::array<std::int32_t, 16> Payoff = {-100,  10,    100,   1000,  2000,  3000,
                                                 5000,  10000, 15000, 20000, 25000, 30000,
                                                 35000, 40000, 50000, 100000};

// The decimal text of a score with thousands separators.
std::string WithSeparators(std::int32_t score) {
  std::string digits = std::to_string(score < 0 ? -static_cast<std::int64_t>(score) : score);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return (score < 0 ? "-" : "") + digits;
}

std::string TrimmedField(const TerminalReader& terminal, int row, int first, int last) {
  std::string text = terminal.Screen().RowText(row, first, last);
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(GameInTerminal, ALocalCallerPlaysTenTurnsAndTheScoreAddsUp) {
  ScratchDir node;
  WriteCallerNode(node);
  PtySession door(TOLVEX_BINARY, {"1"}, node.Path());
  ASSERT_TRUE(door.WaitForText("(S)tart Game")) << door.Terminal().Dump();
  door.Send("s");
  ASSERT_TRUE(door.WaitForText("Choose 20 numbers")) << door.Terminal().Dump();

  std::int32_t expected = 0;
  for (int turn = 1; turn <= 10; ++turn) {
    // Five picks a turn, different each turn, the last one with the sign and leading zero that
    // the entry rule allows.
    for (int pick = 0; pick < 4; ++pick) door.Send(std::to_string(turn + 10 * pick) + "\r");
    door.Send("+0" + std::to_string(turn + 40) + "\r");
    const std::string count = "Count [5 ]";
    ASSERT_TRUE(door.WaitForText(count)) << "turn " << turn << "\n" << door.Terminal().Dump();

    door.Send("s");
    const std::string used = std::to_string(turn) + " ";
    ASSERT_TRUE(door.WaitUntil([&](const TerminalReader& terminal) {
      return terminal.ShowsAt(73, 7, used) &&
             terminal.Find(turn < 10 ? "ready for Next turn." : "Press Enter to Continue...");
    })) << "turn "
        << turn << "\n"
        << door.Terminal().Dump();
    EXPECT_TRUE(door.Terminal().ShowsAt(73, 8, std::to_string(10 - turn) + " "));

    std::string hits = TrimmedField(door.Terminal(), 9, 73, 75);
    int hitCount = hits.empty() ? 0 : std::stoi(hits);
    ASSERT_LE(hitCount, 5);
    expected += Payoff[static_cast<std::size_t>(hitCount)];
    // The score stands right-aligned, ending in column 75.
    std::string score = WithSeparators(expected);
    EXPECT_TRUE(door.Terminal().ShowsAt(76 - static_cast<int>(score.size()), 11, score))
        << "turn " << turn << ": " << score << "\n"
        << door.Terminal().Dump();

    door.Send("\r");
    if (turn < 10) {
      ASSERT_TRUE(door.WaitForTextGone("ready for Next turn.")) << door.Terminal().Dump();
    }
  }

  // The make-up box follows every completed game; "Q" declines it.
  ASSERT_TRUE(door.WaitForText("Day or Quit? [M/Q]:")) << door.Terminal().Dump();
  door.Send("q");
  ASSERT_TRUE(door.WaitForText("Would you like to see the High Scores? [Y/N]"))
      << door.Terminal().Dump();
  door.Send("n");
  ASSERT_TRUE(door.WaitForText("Thanks for Playing")) << door.Terminal().Dump();
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end.has_value()) << door.Terminal().Dump();
  EXPECT_TRUE(end->Exited);
  EXPECT_EQ(end->Code, 0) << door.ErrorOutput();
  EXPECT_TRUE(SameSettings(door.Settings(), door.SettingsBefore()));

  // The score is the caller's in the player file, and both bulletins list it.
  std::string stored = std::to_string(expected);
  std::optional<std::string> file = ReadWholeFile((node.Path() / "tolvex.dat").string());
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size(), 80u);
  EXPECT_EQ(file->substr(0, 9), std::string("\x08JANE DOE"));
  EXPECT_EQ(file->substr(37, 1 + stored.size()),
            std::string(1, static_cast<char>(stored.size())) + stored);
  for (const char* bulletin : {"DaDave.ans", "DaDave.asc"}) {
    std::optional<std::string> text = ReadWholeFile((node.Path() / bulletin).string());
    ASSERT_TRUE(text.has_value()) << bulletin;
    EXPECT_NE(text->find("JANE DOE"), std::string::npos) << bulletin;
    EXPECT_NE(text->find(WithSeparators(expected)), std::string::npos) << bulletin;
  }
}

}  // namespace
