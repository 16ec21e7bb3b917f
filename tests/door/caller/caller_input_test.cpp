// Caller input: keys from the local keyboard, extended keys, and the inactivity limit counted
// in minute changes of the time left.
#include "door/caller/caller_input.h"

#include <gtest/gtest.h>

#include "door/caller/door_values.h"
#include "door/caller/terminal_output.h"
#include "door/caller/time_limit.h"
#include "door/serial/com_port.h"
#include "door/startup/drop_file.h"
#include "platform/machine/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_line.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr std::int64_t Minute = 60 * 1000;

class CallerInputTest : public ::testing::Test {
 protected:
  // A lost carrier is logged in the current directory; keep it out of wherever tests run.
  ScratchDir dir_;
  void SetUp() override {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    InitOutput();
    LocalMode = true;
    EndMinute = 14 * 60 + 5 + 60;  // an hour left: the time limit stays out of the way
  }
};

TEST_F(CallerInputTest, LettersAreUpperCasedAndOtherKeysKeptAsTheyAre) {
  const std::pair<char, const char*> cases[] = {
      {'q', "Q"}, {'Q', "Q"}, {'z', "Z"}, {'1', "1"}, {'\r', "\r"}, {'\b', "\b"}, {'[', "["},
  };
  for (const auto& [typed, expected] : cases) {
    TypeKeys(std::string(1, typed));
    auto end = RunUntilEnd(GetCallerKey);
    EXPECT_FALSE(end.has_value());
    EXPECT_EQ(LastKey, expected) << static_cast<int>(typed);
  }
}

TEST_F(CallerInputTest, ExtendedKeyLeavesCharacterZeroAndItsScanCode) {
  TypeKeys(std::string("\0\x48", 2));  // the up arrow
  RunUntilEnd(GetCallerKey);
  EXPECT_EQ(LastKey, std::string(1, '\0'));
  EXPECT_EQ(ScanCode, "H");
  EXPECT_EQ(PendingKeyCount(), 0u);
}

TEST_F(CallerInputTest, ScanCodeKeepsItsValueAcrossOrdinaryKeys) {
  TypeKeys(std::string("\0\x2d", 2));  // Alt-X
  RunUntilEnd(GetCallerKey);
  TypeKeys("a");
  RunUntilEnd(GetCallerKey);
  EXPECT_EQ(LastKey, "A");
  EXPECT_EQ(ScanCode, "-");
}

TEST_F(CallerInputTest, IdleCallerIsDisconnectedAtTheFifthMinuteChange) {
  // The first pass sees the minutes left for the first time: that is a change. Four more
  // follow at 14:06 to 14:09.
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(SimElapsedMs(), 4 * Minute + 3000);

  ScreenModel screen = SimCallerScreen();
  // The message stood at 8;46 in red on grey before the screen was cleared.
  ScreenModel beforeClear;
  std::string bytes = SimConsoleBytes();
  beforeClear.Feed(bytes.substr(0, bytes.rfind("\x1b[0;37;40m")));
  EXPECT_EQ(beforeClear.RowText(8, 46, 75), "Disconnected due to Inactivity");
  EXPECT_EQ(beforeClear.Cell(46, 8).Attribute, MakeAttribute(4, 7));
  // Then the caller is left a cleared screen in light grey on black.
  EXPECT_EQ(screen.RowText(8), std::string(80, ' '));
  EXPECT_EQ(screen.CurrentAttribute(), MakeAttribute(7, 0));
}

TEST_F(CallerInputTest, IdleLimitStartsFromTheEntryWhenTheMinuteIsAlreadyKnown) {
  CheckTimeLeft();  // the minutes left are already shown: the first pass sees no change
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(SimElapsedMs(), 5 * Minute + 3000);
}

TEST_F(CallerInputTest, KeyAfterFourChangesReturnsAndTheNextWaitCountsAgain) {
  TypeKeysAfter(3 * Minute + 30 * 1000, "x");  // four changes seen: 14:05 to 14:08
  auto first = RunUntilEnd(GetCallerKey);
  EXPECT_FALSE(first.has_value());
  EXPECT_EQ(LastKey, "X");

  // A fresh count: four more changes (14:09 to 14:12) and a key still gets through.
  TypeKeysAfter(4 * Minute, "y");
  auto second = RunUntilEnd(GetCallerKey);
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(LastKey, "Y");
}

TEST_F(CallerInputTest, TimeUpWhileTheBoardIsShownEndsTheWait) {
  EndMinute = 14 * 60 + 5 + 4;  // 2 minutes left now, time up at 14:07
  BoardShown = true;
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(SimCallerScreen().RowText(22, 60, 77), "Sorry. Time is up!");
}

TEST_F(CallerInputTest, RemoteCallerWithoutCarrierEndsBeforeAnyKeyIsRead) {
  LocalMode = false;
  TypeKeys("a");
  auto end = RunUntilEnd(GetCallerKey);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(PendingKeyCount(), 1u);
}

// A remote caller's keys: what the line brings, as GetCallerKey hands it on.
class LineInputTest : public CallerInputTest {
 protected:
  void SetUp() override {
    CallerInputTest::SetUp();
    LocalMode = false;
    AttachSimLine(1);
    std::uint16_t result = 0;
    ComOpen(1, result);
    ASSERT_EQ(result, 0);
  }
  void TearDown() override { ComClose(); }

  // The keys GetCallerKey returns for bytes from the line, up to an end marker after them.
  std::string KeysFor(const std::string& bytes) {
    SimLineSend(bytes + "~");
    std::string keys;
    for (GetCallerKey(); LastKey != "~"; GetCallerKey()) keys += LastKey;
    return keys;
  }
};

TEST_F(LineInputTest, KeysFromTheLineAreFilteredLikeTheTerminalsTheyComeFrom) {
  const std::pair<std::string, std::string> cases[] = {
      {"q1", "Q1"},
      {"\x7f", "\b"},                     // DEL is Backspace
      {std::string("a\0b", 3), "AB"},     // the character 0 is no key
      {"\x1b[A\x1b[1;5C\x1b[24~x", "X"},  // arrows and function keys
      {"\x1bOSs", "S"},                   // F4, then a typed S
      {"\x1b[H\x1b[1~h", "H"},            // Home, two ways
      {"\x1b[[A\x1b[[Ee", "E"},           // F1 and F5 of the Linux console
      {"\x1b\x1bx", "X"},                 // a lone ESC
      {"\x1b[12\r", "\r"},                // a control character breaks a sequence off
      {"\xb3\xff", "\xb3\xff"},           // any other byte is a key
  };
  for (const auto& [bytes, keys] : cases) EXPECT_EQ(KeysFor(bytes), keys);
}

TEST_F(LineInputTest, WhenALineKeyAndALocalKeyWaitTheLocalKeyIsKept) {
  SimLineSend("a");
  TypeKeys("b");
  ServiceSerialLines();
  GetCallerKey();
  EXPECT_EQ(LastKey, "B");
  EXPECT_TRUE(ComRxEmpty());
}

TEST_F(LineInputTest, ALineKeyArrivingDuringTheWaitEndsIt) {
  SimLineSendAfter(2500, "z");
  GetCallerKey();
  EXPECT_EQ(LastKey, "Z");
  EXPECT_EQ(SimElapsedMs(), 2500);
}

// A caller who never stops sending keys meets the time limit as one who sends none: the time
// is looked at for every key, not only while none is waiting.
TEST_F(LineInputTest, ACallerWhoFloodsKeysIsEndedAtTheTimeLimit) {
  EndMinute = 14 * 60 + 5 + 4;  // 2 minutes left now, time up at 14:07
  const std::int64_t keyEveryMs = 20;
  std::optional<int> end = RunUntilEnd([&] {
    for (std::int64_t sent = 0; sent < 10 * Minute / keyEveryMs; ++sent) {
      SimLineSend("x");
      ServiceSerialLines();
      AdvanceSimClock(keyEveryMs);
      GetCallerKey();
    }
  });
  ASSERT_TRUE(end.has_value()) << "still playing at " << SimElapsedMs() << " ms";
  EXPECT_EQ(*end, 0);
  EXPECT_GE(SimElapsedMs(), 2 * Minute);
  EXPECT_LE(SimElapsedMs(), 2 * Minute + 3000 + keyEveryMs);
  EXPECT_NE(SimConsoleBytes().find("Sorry. Time is up!"), std::string::npos);
}

// A visit may end while the caller's terminal is inside an escape sequence (the carrier lost,
// the time up, a local key taken). The next visit's keys are the caller's all the same: none
// of them is taken for the end of the old sequence.
TEST_F(LineInputTest, TheNextVisitStartsOutsideASequenceTheLastOneLeftOpen) {
  SimLineSend("\x1b[");
  TypeKeysAfter(1000, "q");
  GetCallerKey();
  ASSERT_EQ(LastKey, "Q");
  ASSERT_TRUE(ComRxEmpty());

  ComClose();
  SetUp();
  EXPECT_EQ(KeysFor("x"), "X");
}

}  // namespace
