// The terminal renderer: a screen model before and after, and what the sysop's terminal shows
// once it took the renderer's bytes.
#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/support/terminal_reader.h"

namespace {

// The first cell where the terminal differs from the model, or nothing.
testing::AssertionResult ShowsModel(const TerminalReader& terminal, const ScreenModel& model) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& want = model.Cell(column, row);
      const ScreenCell& got = terminal.Screen().Cell(column, row);
      if (want != got) {
        return testing::AssertionFailure()
               << "cell " << column << ";" << row << " shows " << int{got.Character} << "/"
               << int{got.Attribute} << ", model has " << int{want.Character} << "/"
               << int{want.Attribute} << "\n"
               << terminal.Dump();
      }
    }
  }
  if (terminal.Screen().CursorColumn() != model.CursorColumn() ||
      terminal.Screen().CursorRow() != model.CursorRow()) {
    return testing::AssertionFailure() << "cursor at " << terminal.Screen().CursorColumn() << ";"
                                       << terminal.Screen().CursorRow() << ", model's at "
                                       << model.CursorColumn() << ";" << model.CursorRow();
  }
  return testing::AssertionSuccess();
}

// A terminal that shows something else entirely: the shell's last screenful, in red.
TerminalReader DirtyTerminal() {
  TerminalReader terminal;
  terminal.Feed("\x1b[41;33m");
  for (int i = 0; i < ScreenColumns * ScreenRows; ++i) terminal.Feed("#");
  terminal.Feed("\x1b[7;7H");
  return terminal;
}

ScreenModel BoardLikeModel() {
  ScreenModel model;
  model.Feed("\x1b[40m\x1b[2J\x1b[1;37;47m");
  model.Feed("┌────────┐"_cp437);
  model.Feed("\x1b[2;1H│\x1b[0;30;47m Keno \x1b[5;33;44m07\x1b[1;37;47m│"_cp437);
  model.Feed("\x1b[3;1H└────────┘\x1b[0m"_cp437);
  model.Feed("\x1b[22;4H\x1b[0;30;47m(\x1b[1;33mI\x1b[0;30;47m)nstructions");
  // The last cell of the screen, which a terminal that wraps would scroll on.
  model.PutAt(ScreenColumns, ScreenRows, MakeAttribute(14, 1), "▀"_cp437);
  model.PutAt(1, 24, MakeAttribute(15, 1, true), "Status bar ▓▒░"_cp437);
  model.Feed("\x1b[12;40H");
  return model;
}

TEST(TerminalRenderer, FirstPresentDrawsEveryCellOverWhatTheTerminalShowed) {
  TerminalReader terminal = DirtyTerminal();
  ScreenModel model = BoardLikeModel();
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST(TerminalRenderer, FirstPresentOfABlankModelClearsTheTerminal) {
  TerminalReader terminal = DirtyTerminal();
  ScreenModel model;
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST(TerminalRenderer, LaterPresentsDrawOnlyTheCellsThatChanged) {
  TerminalReader terminal;
  ScreenModel model = BoardLikeModel();
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  ScreenModel before = model;

  model.Feed("\x1b[2;8H\x1b[1;33;47m08");              // new text
  model.PutAt(2, 1, MakeAttribute(12, 7), "─"_cp437);  // same character, new colour
  model.Feed("\x1b[5;70H");
  terminal.MarkAllCells('~');
  terminal.Feed(renderer.Present(model));

  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& shown = terminal.Screen().Cell(column, row);
      if (model.Cell(column, row) == before.Cell(column, row)) {
        EXPECT_EQ(shown.Character, '~') << "unchanged cell " << column << ";" << row << " drawn";
      } else {
        EXPECT_EQ(shown, model.Cell(column, row)) << "cell " << column << ";" << row;
      }
    }
  }
  EXPECT_EQ(terminal.Screen().CursorColumn(), 70);
  EXPECT_EQ(terminal.Screen().CursorRow(), 5);
}

TEST(TerminalRenderer, NothingChangedSendsNothing) {
  ScreenModel model = BoardLikeModel();
  TerminalRenderer renderer;
  renderer.Present(model);
  EXPECT_EQ(renderer.Present(model), "");
}

TEST(TerminalRenderer, TextThatChangesNoCellOnlyMovesTheCursor) {
  TerminalReader terminal;
  ScreenModel model = BoardLikeModel();
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  model.Feed("\x1b[22;4H\x1b[0;30;47m(");
  terminal.MarkAllCells('~');
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().RowText(22), std::string(ScreenColumns, '~'));
  EXPECT_EQ(terminal.Screen().CursorColumn(), 5);
  EXPECT_EQ(terminal.Screen().CursorRow(), 22);
}

// Streams whose manners differ between the caller's ANSI terminal and an xterm: fed in pieces,
// with a present after each, the sysop's terminal shows what the caller's does.
TEST(TerminalRenderer, TheTerminalFollowsTheModelThroughEveryPiece) {
  const std::vector<std::vector<std::string>> streams = {
      // Clearing homes the cursor.
      {"\x1b[10;10HBefore", "\x1b[2J", "Home"},
      // Save and restore keep the position only; the colour stays as set since.
      {"\x1b[5;5H\x1b[1;31mA\x1b[s", "\x1b[20;1H\x1b[0;32mB", "\x1b[uC"},
      // Text past column 80 goes on at the next row.
      {"\x1b[3;75H" + std::string(10, 'w'), "\x1b[44mx"},
      // A line feed at row 25 scrolls the screen.
      {"\x1b[1;1HTop row", "\x1b[25;1HBottom\r\n", "After"},
      // Erasing to the end of the line in a background colour.
      {"\x1b[7;1H" + std::string(30, 'e'), "\x1b[7;10H\x1b[46m\x1b[K"},
      // Blanks over a field, as the door erases one.
      {"\x1b[11;60H\x1b[1;33;44m12,345", "\x1b[11;60H     "},
  };
  for (const std::vector<std::string>& stream : streams) {
    TerminalReader terminal = DirtyTerminal();
    ScreenModel model;
    TerminalRenderer renderer;
    for (const std::string& piece : stream) {
      model.Feed(piece);
      terminal.Feed(renderer.Present(model));
      ASSERT_TRUE(ShowsModel(terminal, model)) << "after piece " << testing::PrintToString(piece);
    }
  }
}

TEST(TerminalRenderer, EveryAttributeComesOutInExplicitColours) {
  ScreenModel model;
  for (int attribute = 0; attribute < 256; ++attribute) {
    model.PutAt(attribute % 64 + 1, attribute / 64 + 1, static_cast<std::uint8_t>(attribute), "X");
  }
  // A terminal left bold, underlined and inverse by whatever ran before.
  TerminalReader terminal;
  terminal.Feed("\x1b[1;4;7m");
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
  // Bright is the bright colour itself (90-97), never bold; each change starts from 0, so no
  // attribute of the terminal's own lingers.
  for (const std::string& sequence : terminal.ColourSequences()) {
    if (sequence == "1;4;7") continue;
    EXPECT_EQ(sequence.rfind("0", 0), 0u) << sequence;
    for (std::size_t start = 0; start <= sequence.size();) {
      std::size_t end = std::min(sequence.find(';', start), sequence.size());
      int code = std::stoi(sequence.substr(start, end - start));
      bool known = code == 0 || code == 5 || (code >= 30 && code <= 37) ||
                   (code >= 40 && code <= 47) || (code >= 90 && code <= 97);
      EXPECT_TRUE(known) << "code " << code << " in " << sequence;
      start = end + 1;
    }
  }
}

TEST(TerminalRenderer, CharactersOfTheControlRangeAreGlyphsInTheirCells) {
  ScreenModel model;
  model.PutAt(1, 1, 0x07,
              std::string("\x01\x02\x0a\x0d\x1b\x07\x08\x7f"
                          "E",
                          9));
  TerminalReader terminal;
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
  EXPECT_EQ(terminal.Screen().BellCount(), 0);
}

TEST(TerminalRenderer, RingsOnceForEachNewBell) {
  ScreenModel model;
  TerminalReader terminal;
  TerminalRenderer renderer;
  model.Feed("\a\a");
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().BellCount(), 2);
  model.Feed("text");
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().BellCount(), 2);
  model.Feed("\a");
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().BellCount(), 3);
  // A new model (the console cleared by a new install) counts from 0 again.
  ScreenModel fresh;
  fresh.Feed("\a");
  terminal.Feed(renderer.Present(fresh));
  EXPECT_EQ(terminal.Screen().BellCount(), 4);
}

// A terminal that was behind while many bells rang gets a few, not a burst of all of them.
TEST(TerminalRenderer, RingsAtMostThreeOfTheBellsOfOneFrame) {
  ScreenModel model;
  TerminalReader terminal;
  TerminalRenderer renderer;
  model.Feed(std::string(1000, '\a'));
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().BellCount(), 3);
  model.Feed("\a");
  terminal.Feed(renderer.Present(model));
  EXPECT_EQ(terminal.Screen().BellCount(), 4);
}

TEST(TerminalRenderer, AfterInvalidateThePictureIsDrawnWhole) {
  ScreenModel model = BoardLikeModel();
  TerminalReader terminal;
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  terminal.MarkAllCells('~');
  renderer.Invalidate();
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
}

// A terminal of 80x24 that did not take the size asked for: the 25th row is left out rather
// than drawn over the 24th, and the cursor stays within the terminal.
TEST(TerminalRenderer, ATerminalSmallerThanTheScreenShowsWhatFits) {
  ScreenModel model;
  model.Feed("\x1b[24;1HCurrent Player\x1b[25;1HJANE DOE\x1b[25;10H");
  TerminalReader terminal;
  TerminalRenderer renderer;
  renderer.SetTerminalSize(80, 24);
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(terminal.ShowsAt(1, 24, "Current Player"));
  EXPECT_EQ(terminal.Screen().RowText(25), std::string(ScreenColumns, ' '));
  EXPECT_EQ(terminal.Screen().CursorRow(), 24);
  EXPECT_EQ(terminal.Screen().CursorColumn(), 10);

  // The terminal grew to 25 rows: the next present draws the whole picture.
  renderer.SetTerminalSize(80, 25);
  terminal.MarkAllCells('~');
  terminal.Feed(renderer.Present(model));
  EXPECT_TRUE(ShowsModel(terminal, model));
}

struct LeaveCase {
  const char* Name;
  std::vector<std::string> Stream;  // fed to the model
  int CursorRow;                    // where the shell's prompt goes
};

void PrintTo(const LeaveCase& leaveCase, std::ostream* out) {
  *out << leaveCase.Name;
}

class TerminalRendererLeave : public testing::TestWithParam<LeaveCase> {};

TEST_P(TerminalRendererLeave, PutsTheCursorBelowTheLastRowInUse) {
  ScreenModel model;
  for (const std::string& piece : GetParam().Stream) model.Feed(piece);
  TerminalReader terminal;
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  terminal.Feed("\x1b[1;35;44m");
  terminal.Feed(renderer.Leave(model));
  EXPECT_EQ(terminal.Screen().CursorRow(), GetParam().CursorRow);
  EXPECT_EQ(terminal.Screen().CursorColumn(), 1);
  EXPECT_EQ(terminal.Screen().CurrentAttribute(), MakeAttribute(7, 0));
  EXPECT_EQ(terminal.ColourSequences().back(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalRendererLeave,
    testing::Values(LeaveCase{"EmptyScreen", {}, 1},
                    LeaveCase{"MessageOnTwoRows", {"Error #2\r\nPlease check", "\x1b[1;1H"}, 3},
                    LeaveCase{"ColouredBlanksCount", {"x\x1b[9;1H\x1b[44m   \x1b[0m\x1b[H"}, 10},
                    LeaveCase{"CursorBelowTextDoesNotMatter", {"x\x1b[20;1H"}, 2}),
    [](const testing::TestParamInfo<LeaveCase>& param) { return std::string(param.param.Name); });

TEST(TerminalRenderer, LeavingAFullScreenScrollsItUpForTheShell) {
  ScreenModel model;
  model.Feed("First\x1b[25;1HLast row");
  TerminalReader terminal;
  TerminalRenderer renderer;
  terminal.Feed(renderer.Present(model));
  terminal.Feed(renderer.Leave(model));
  EXPECT_TRUE(terminal.ShowsAt(1, 24, "Last row"));
  EXPECT_EQ(terminal.Screen().RowText(25), std::string(ScreenColumns, ' '));
  EXPECT_EQ(terminal.Screen().CursorRow(), 25);
  EXPECT_EQ(terminal.Screen().CursorColumn(), 1);
}

TEST(TerminalRenderer, LeavesATerminalNeverDrawnOnAsItWas) {
  ScreenModel model;
  model.Feed("text");
  TerminalRenderer renderer;
  EXPECT_EQ(renderer.Leave(model), "");
}

}  // namespace
