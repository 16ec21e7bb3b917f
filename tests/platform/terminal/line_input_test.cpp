// Line input: what a line of typed keys gives and how its echo looks on the console, the room of
// the line and of its field, keys that are no characters, and the lines of a script.
#include "platform/terminal/line_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/seam/platform.h"
#include "tests/support/sim_platform.h"

namespace {

constexpr int FieldColumn = 20;
constexpr int FieldRow = 12;

class LineInputTest : public testing::Test {
 protected:
  void SetUp() override {
    StartSimulation();
    // The field's cells are marked, so that the test sees which of them the echo wrote.
    ConsoleWrite("\x1b[12;20H" + std::string(12, '.') + "\x1b[12;20H\x1b[0;30;47m");
  }

  // Reads one line from the keys, at the keyboard; nothing when the input ended.
  static std::optional<std::string> ReadLine(std::string_view keys, int width = 10) {
    TypeKeys(keys);
    std::optional<std::string> line;
    EXPECT_EQ(RunUntilEnd([&] { line = ReadConsoleLine(width); }), std::nullopt);
    return line;
  }

  // The field's ten cells and the two after them.
  static std::string FieldText() {
    return ConsoleScreen().RowText(FieldRow, FieldColumn, FieldColumn + 11);
  }
};

struct TypedCase {
  const char* Name;
  std::string Keys;
  std::string Line;
  std::string Field;  // the twelve cells from the field's start
};

TEST_F(LineInputTest, TypedKeysGiveTheLineAndItsEcho) {
  const TypedCase cases[] = {
      {"plain", "C:\\RA\r", "C:\\RA", "C:\\RA......."},
      {"empty", "\r", "", "............"},
      {"Backspace takes the last back", "abx\bc\r", "abc", "abc........."},
      {"Backspace blanks what it takes", "abcd\b\b\r", "ab", "ab  ........"},
      {"Backspace on an empty line", "\b\bx\r", "x", "x..........."},
      {"an arrow key is no character", std::string("1\0\x48\x32\r", 5), "12", "12.........."},
      {"the scan code of Delete is no Backspace either", std::string("ab\0\x53\r", 5), "ab",
       "ab.........."},
      {"Esc, Tab and other control keys are dropped", "a\x1b\tb\x01\x7f\r", "ab", "ab.........."},
      {"code page 437 characters are kept", "\x82t\xe9\r", "\x82t\xe9", "\x82t\xe9........."},
      {"LF ends a line too", "abc\n", "abc", "abc........."},
  };
  for (const TypedCase& c : cases) {
    SetUp();
    EXPECT_EQ(ReadLine(c.Keys), c.Line) << c.Name;
    EXPECT_EQ(FieldText(), c.Field) << c.Name;
    if (!c.Line.empty()) {
      EXPECT_EQ(ConsoleScreen().Cell(FieldColumn, FieldRow).Attribute, MakeAttribute(0, 7))
          << c.Name;
    }
  }
}

TEST_F(LineInputTest, TheCursorStandsAfterTheEcho) {
  TypeKeys("abcd\b");
  ASSERT_TRUE(RunUntilIdle([] { ReadConsoleLine(10); }));
  EXPECT_EQ(ConsoleCursorColumn(), FieldColumn + 3);
  EXPECT_EQ(ConsoleCursorRow(), FieldRow);
}

TEST_F(LineInputTest, ALineHoldsAtMost126CharactersAndRingsForMore) {
  std::string typed(130, 'x');
  std::optional<std::string> line = ReadLine(typed + "\by\r", 200);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, std::string(125, 'x') + "y");
  EXPECT_EQ(ConsoleScreen().BellCount(), 4);
}

TEST_F(LineInputTest, ALineLongerThanItsFieldShowsItsEnd) {
  TypeKeys("abcdefghijkl");
  ASSERT_TRUE(RunUntilIdle([] { ReadConsoleLine(10); }));
  EXPECT_EQ(FieldText(), "cdefghijkl..");
  EXPECT_EQ(ConsoleCursorColumn(), FieldColumn + 10);

  // Taken back, the line shows from its start again once it fits, and blanks what it took.
  SetUp();
  std::optional<std::string> line = ReadLine("abcdefghijkl\b\b\b\r");
  EXPECT_EQ(line, "abcdefghi");
  EXPECT_EQ(FieldText(), "abcdefghi ..");
}

TEST_F(LineInputTest, AnLfRightAfterACrBelongsToTheSameEnter) {
  TypeKeys("a\r\nb\r\n\r");
  std::optional<std::string> first, second, third;
  EXPECT_EQ(RunUntilEnd([&] {
              first = ReadConsoleLine(10);
              second = ReadConsoleLine(10);
              third = ReadConsoleLine(10);
            }),
            std::nullopt);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(second, "b");
  EXPECT_EQ(third, "");
}

// A program that starts reading lines afresh does not take its first LF for the end of an Enter
// that an earlier reader saw.
TEST_F(LineInputTest, AResetForgetsTheEnterHalfTaken) {
  TypeKeys("a\r\nb\r");
  std::optional<std::string> first, second;
  EXPECT_EQ(RunUntilEnd([&] {
              first = ReadConsoleLine(10);
              ResetLineInput();
              second = ReadConsoleLine(10);
            }),
            std::nullopt);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(second, "");
}

TEST_F(LineInputTest, CtrlCOrCtrlDOrAKeyboardThatIsGoneEndTheInput) {
  EXPECT_EQ(ReadLine("ab\x03"), std::nullopt);
  EXPECT_EQ(ReadLine("ab\x04"), std::nullopt);
  TypeKeys("ab");
  CloseKeyboard();
  std::optional<std::string> line = "not read";
  EXPECT_EQ(RunUntilEnd([&] { line = ReadConsoleLine(10); }), std::nullopt);
  EXPECT_EQ(line, std::nullopt);
}

TEST(ScriptLineTest, AScriptGivesItsLinesUnechoed) {
  StartSimulation();
  const std::string longLine(130, 'p');
  FeedStandardInput("1\r\n\n" + longLine + "\nnext\na\tb\x1b[Ac\x1b[1;5D\x1bxd\r\nE\x1b\n" +
                    "last without end");
  const std::optional<std::string> expected[] = {
      "1", "", std::string(126, 'p'), "next", "abcd", "E", "last without end", std::nullopt,
  };
  for (const std::optional<std::string>& line : expected) {
    EXPECT_EQ(ReadConsoleLine(10), line);
    // Only the line of 130 characters lost some.
    EXPECT_EQ(LastLineCut(), line && line->size() == MaxLineLength) << line.value_or("(end)");
  }
  EXPECT_TRUE(SimConsoleBytes().empty());
}

}  // namespace
