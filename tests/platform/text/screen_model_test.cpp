// The screen model as the caller's and the sysop's screen: bytes in, cells, colours and cursor
// out, with the PC console driver's manners (wrap at once, scroll at row 25, ESC[2J homes,
// ESC[s/u keep the position only) and no harm from anything a line can carry.
#include "platform/text/screen_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Drives ScreenModel with raw byte strings and checks what it then holds: the characters and
// attributes of its cells, the cursor, the current attribute and the bell count. A test builds a
// screen through Fed or by hand, may feed it further, and reads it back through Cell and RowText;
// the Expect helpers compare whole screens or prove that a screen still works. Positions count
// from 1. Cell and PutAt take the column first, while the escape sequences and RowText put the row
// first. An attribute byte holds the foreground in its low four bits, the background in the next
// three and blink in the top one, so 0x07 is colour 7 on colour 0.
constexpr std::uint8_t LightGreyOnBlack = 0x07;

// Feeds a fresh screen of the default size and returns it by value, so a test can go on feeding
// the result. A plain literal passed here ends at its first NUL.
ScreenModel Fed(std::string_view bytes) {
  ScreenModel screen;
  screen.Feed(bytes);
  return screen;
}

// Walks the default 25 by 80 cells, so both screens must have that size. The ASSERT leaves this
// helper at the first differing cell, which avoids up to 2000 failures for one shifted row, but
// the calling test goes on. Wrap mode, the saved position and a half-read sequence are not
// compared.
void ExpectSameScreen(const ScreenModel& actual, const ScreenModel& expected) {
  EXPECT_EQ(actual.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(actual.CursorRow(), expected.CursorRow());
  EXPECT_EQ(actual.CurrentAttribute(), expected.CurrentAttribute());
  EXPECT_EQ(actual.BellCount(), expected.BellCount());
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(actual.Cell(column, row), expected.Cell(column, row))
          << "column " << column << ", row " << row;
    }
  }
}

void ExpectCursorOnScreen(const ScreenModel& screen) {
  EXPECT_GE(screen.CursorColumn(), 1);
  EXPECT_LE(screen.CursorColumn(), ScreenColumns);
  EXPECT_GE(screen.CursorRow(), 1);
  EXPECT_LE(screen.CursorRow(), ScreenRows);
}

// After whatever came before, a clear and a positioned write must work as on a fresh screen.
void ExpectScreenStillAnswers(ScreenModel& screen) {
  // The attribute is reset before the clear because a clear fills with the current attribute; the
  // other way round, old colours would stay on the screen. O and K land in columns 5 and 6, so
  // columns 4 to 7 read " OK " and the cursor ends at 7.
  screen.Feed("\x1b[0m\x1b[2J\x1b[5;5HOK");
  EXPECT_EQ(screen.RowText(5, 4, 7), " OK ");
  EXPECT_EQ(screen.Cell(5, 5).Attribute, LightGreyOnBlack);
  EXPECT_EQ(screen.CursorColumn(), 7);
  EXPECT_EQ(screen.CursorRow(), 5);
}

TEST(ScreenModelTest, StartsBlankLightGreyOnBlackWithTheCursorHome) {
  ScreenModel screen;
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(screen.RowText(row), std::string(ScreenColumns, ' '));
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(screen.Cell(column, row).Attribute, LightGreyOnBlack);
    }
  }
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CurrentAttribute(), LightGreyOnBlack);
  EXPECT_EQ(screen.BellCount(), 0);
}

TEST(ScreenModelTest, TextIsWrittenAtTheCursorInTheCurrentAttribute) {
  // Row 3, column 10. Yellow is PC colour 6, and bold adds 8, giving 14; blue is background 1. The
  // six characters fill columns 10 to 15, so cells 9 and 16 show that the colour did not spill
  // over.
  ScreenModel screen = Fed("\x1b[3;10H\x1b[1;33;44mKeno\xB3\x01");
  EXPECT_EQ(screen.RowText(3, 9, 16), std::string(" Keno\xB3\x01 "));
  EXPECT_EQ(screen.Cell(10, 3).Attribute, MakeAttribute(14, 1));
  EXPECT_EQ(screen.Cell(15, 3).Attribute, MakeAttribute(14, 1));
  EXPECT_EQ(screen.Cell(9, 3).Attribute, LightGreyOnBlack);
  EXPECT_EQ(screen.Cell(16, 3).Attribute, LightGreyOnBlack);
  EXPECT_EQ(screen.CursorColumn(), 16);
  EXPECT_EQ(screen.CursorRow(), 3);
}

// Bytes go to a fresh screen, then the cursor must stand at Column and Row. The column comes first
// here although the sequences name the row first.
struct CursorCase {
  const char* Bytes;
  int Column;
  int Row;
};

TEST(ScreenModelTest, CursorMovesAndIsClampedToTheScreen) {
  // A missing or zero parameter counts as 1, and a number too long for an integer still ends at
  // the edge instead of wrapping round. A line feed keeps the column, so "ABC\n" ends at column 4
  // of row 2. Tab stops are at 9, 17 and so on: in "A\tB\t" the B is written at 9, leaving the
  // cursor at 10, and the second tab goes to 17. From column 78 the next stop would be 81, so the
  // cursor stops at 80.
  const CursorCase cases[] = {
      {"\x1b[5;10H", 10, 5},
      {"\x1b[5;10f", 10, 5},
      {"\x1b[5;10H\x1b[H", 1, 1},
      {"\x1b[;7H", 7, 1},
      {"\x1b[4H", 1, 4},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[99;200H", 80, 25},
      {"\x1b[99999999999999999999;5H", 5, 25},
      {"\x1b[10;10H\x1b[3A", 10, 7},
      {"\x1b[10;10H\x1b[A", 10, 9},
      {"\x1b[10;10H\x1b[0A", 10, 9},
      {"\x1b[10;10H\x1b[40A", 10, 1},
      {"\x1b[10;10H\x1b[3B", 10, 13},
      {"\x1b[10;10H\x1b[40B", 10, 25},
      {"\x1b[10;10H\x1b[5C", 15, 10},
      {"\x1b[10;10H\x1b[C", 11, 10},
      {"\x1b[10;10H\x1b[99999C", 80, 10},
      {"\x1b[10;10H\x1b[4D", 6, 10},
      {"\x1b[10;10H\x1b[40D", 1, 10},
      // The single-byte controls.
      {"AB\b", 2, 1},
      {"\b\b", 1, 1},
      {"ABC\r", 1, 1},
      {"ABC\n", 4, 2},
      {"\t", 9, 1},
      {"ABCDEFGH\t", 17, 1},
      {"A\tB\t", 17, 1},
      {"\x1b[1;78H\t", 80, 1},
      {"\x1b[1;80H\t", 80, 1},
      {"\a", 1, 1},
  };
  for (const CursorCase& c : cases) {
    // PrintToString escapes the control bytes, so a failure message shows the sequence instead of
    // sending it to the terminal that runs the tests.
    SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
    ScreenModel screen = Fed(c.Bytes);
    EXPECT_EQ(screen.CursorColumn(), c.Column);
    EXPECT_EQ(screen.CursorRow(), c.Row);
  }
}

TEST(ScreenModelTest, BellsAreCountedAndTakeNoCell) {
  ScreenModel screen = Fed("\aA\a\aB");
  EXPECT_EQ(screen.BellCount(), 3);
  EXPECT_EQ(screen.RowText(1, 1, 3), "AB ");
}

TEST(ScreenModelTest, BackspaceAndTabMoveWithoutErasing) {
  // The return goes to column 1, the tab to 9 and the two backspaces to 7, where x replaces G. The
  // letters passed over on the way must survive.
  ScreenModel screen = Fed("ABCDEFGHIJ\r\t\b\bx");
  EXPECT_EQ(screen.RowText(1, 1, 10), "ABCDEFxHIJ");
}

struct ColourCase {
  const char* Bytes;
  std::uint8_t Attribute;
};

TEST(ScreenModelTest, ColoursFollowThePcAttributeMapping) {
  // Reverse swaps only the three colour bits and leaves bold with the foreground: bold green on
  // red is 0x4A and becomes 0x2C. Code 8 hides text by giving it the background's colour, so 0x16
  // becomes 0x11. Code 39 restores colour 7 but keeps bold, hence 0x1F. Bright backgrounds lose
  // their brightness, as 104 gives background 1. 4294967327 is 2^32 + 31 and would turn the text
  // red if the number wrapped at 32 bits.
  const ColourCase cases[] = {
      {"\x1b[1;33;47m", 0x7E},  // bright yellow on light grey
      {"\x1b[5;33;44m", 0x96},  // blinking brown on blue
      {"\x1b[1;34;44m", 0x19},  // bright blue on blue
      {"\x1b[31;42m", 0x24},    // ANSI red is PC 4, ANSI green PC 2
      {"\x1b[34;41m", 0x41},    // ANSI blue is PC 1, ANSI red PC 4
      {"\x1b[1;33;47m\x1b[0m", 0x07},
      {"\x1b[1;33;47m\x1b[m", 0x07},
      {"\x1b[;1m", 0x0F},  // an empty field is 0
      {"\x1b[1m\x1b[34m", 0x09},
      {"\x1b[1;34m\x1b[22m", 0x01},
      {"\x1b[5m\x1b[25m", 0x07},
      {"\x1b[1;31;44m\x1b[39m", 0x1F},
      {"\x1b[44m\x1b[49m", 0x07},
      {"\x1b[92m", 0x0A},
      {"\x1b[97;100m", 0x0F},
      {"\x1b[104m", 0x17},
      {"\x1b[32;41m\x1b[7m", 0x24},  // green on red, reversed
      {"\x1b[1;32;41m\x1b[7m", 0x2C},
      {"\x1b[33;44m\x1b[8m", 0x11},
      // Codes the PC does not know leave the attribute alone.
      {"\x1b[1;33;47;4;3;53m", 0x7E},
      {"\x1b[1;33;47m\x1b[4294967327m", 0x7E},
      {"\x1b[1;33;47m\x1b[>4;2m", 0x7E},
      {"\x1b[1;33;47m\x1b[3:1m", 0x7E},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
    ScreenModel screen = Fed(c.Bytes);
    EXPECT_EQ(screen.CurrentAttribute(), c.Attribute);
    // The colour sequences move nothing, so X lands in the first cell and shows that the current
    // attribute is also the one written.
    screen.Feed("X");
    EXPECT_EQ(screen.Cell(1, 1).Attribute, c.Attribute);
  }
}

TEST(ScreenModelTest, EachAnsiColourHasItsPcColour) {
  // Indexed by ANSI colour. The two orders differ by swapping the red and blue bits: ANSI 3 is
  // binary 011 and becomes 110, PC colour 6.
  const int pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int ansi = 0; ansi < 8; ++ansi) {
    SCOPED_TRACE(ansi);
    // Pairs each colour with its complement so that foreground and background always differ and a
    // mix-up shows. For 1 the sequence is ESC[31;46m, which must give PC foreground 4 on
    // background 3.
    std::string sequence = "\x1b[3" + std::to_string(ansi) + ";4" + std::to_string(7 - ansi) + "m";
    EXPECT_EQ(Fed(sequence).CurrentAttribute(), MakeAttribute(pcColour[ansi], pcColour[7 - ansi]));
  }
}

// The door cuts its stored screens by length only, so a sequence may be split anywhere.
TEST(ScreenModelTest, SequencesResumeAcrossSplitWrites) {
  // Mixes clear, colours, positioning, save and restore, erase, relative moves, a bell and a
  // private mode, so that the cuts fall inside many kinds of sequence. The last four letters, with
  // wrap off, end on column 80.
  const std::string bytes =
      "\x1b[2J\x1b[1;33;47mA\x1b[12;40HB\x1b[s\x1b[2;2H\x1b[5;44mC\x1b[u\x1b[0mD\x1b[K"
      "\x1b[3A\x1b[2CE\a\x1b[?7l\x1b[1;78HWXYZ";
  const ScreenModel whole = Fed(bytes);
  // Pins the reference screen first, since two screens that are wrong in the same way would still
  // compare equal. D stands at column 41 of row 12 only if the restore worked; three rows up and
  // two columns right of the cursor after it, E stands at column 44 of row 9.
  ASSERT_EQ(whole.Cell(1, 1), (ScreenCell{'A', 0x7E}));
  ASSERT_EQ(whole.Cell(41, 12), (ScreenCell{'D', 0x07}));
  ASSERT_EQ(whole.Cell(44, 9).Character, 'E');
  // Both ends are included, so an empty first write and an empty second write are tried too.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    ScreenModel split;
    split.Feed(bytes.substr(0, cut));
    split.Feed(bytes.substr(cut));
    ExpectSameScreen(split, whole);
  }
  ScreenModel byteByByte;
  for (char byte : bytes) byteByByte.Feed(std::string_view(&byte, 1));
  ExpectSameScreen(byteByByte, whole);
}

TEST(ScreenModelTest, WrapsAtOnceAfterColumn80) {
  // B fills column 80 and the cursor is on row 4 at once, before C arrives.
  ScreenModel screen = Fed("\x1b[3;79HAB");
  EXPECT_EQ(screen.RowText(3, 79, 80), "AB");
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 4);
  screen.Feed("C");
  EXPECT_EQ(screen.Cell(1, 4).Character, 'C');

  ScreenModel full = Fed(std::string(80, '=') + "next");
  EXPECT_EQ(full.RowText(1), std::string(80, '='));
  EXPECT_EQ(full.RowText(2, 1, 5), "next ");
}

TEST(ScreenModelTest, ScrollsAtRow25WithNewLinesInTheCurrentAttribute) {
  // The blue background is set before the line feed, because the row that scrolls in takes the
  // attribute current at that moment. The rows that move up keep their own colours, and the cursor
  // keeps column 5.
  ScreenModel screen = Fed("row one\r\nrow two\x1b[25;1Hlast\x1b[44m\n");
  EXPECT_EQ(screen.RowText(1, 1, 8), "row two ");
  EXPECT_EQ(screen.RowText(24, 1, 5), "last ");
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.Cell(1, 25).Attribute, MakeAttribute(7, 1));
  EXPECT_EQ(screen.Cell(80, 25).Attribute, MakeAttribute(7, 1));
  EXPECT_EQ(screen.Cell(1, 24).Attribute, LightGreyOnBlack);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 25);
}

// A terminal of 24 rows, as the tests read one: the cursor stays within them, the 24th row
// scrolls, and an erase to the end stops there.
TEST(ScreenModelTest, AScreenOf24RowsScrollsAtItsLastRow) {
  ScreenModel screen(24);
  EXPECT_EQ(screen.Rows(), 24);
  // Row 30 is clamped to 24 without scrolling; only the line feed below scrolls.
  screen.Feed("top\r\nsecond\x1b[30;1Hlast");
  EXPECT_EQ(screen.CursorRow(), 24);
  screen.Feed("\x1b[44m\n");
  EXPECT_EQ(screen.RowText(1, 1, 7), "second ");
  EXPECT_EQ(screen.RowText(23, 1, 4), "last");
  EXPECT_EQ(screen.Cell(1, 24).Attribute, MakeAttribute(7, 1));
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.RowText(25), "");
  // The reset comes before the erase, so the blue row 24 must turn light grey on black again.
  screen.Feed("\x1b[5B\x1b[0m\x1b[1;1H\x1b[J");
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.Cell(1, 24).Attribute, LightGreyOnBlack);
}

TEST(ScreenModelTest, AResizedScreenKeepsTheRowsItKeeps) {
  ScreenModel screen(24);
  screen.Feed("\x1b[24;1Hbottom");
  screen.SetRows(25);
  screen.Feed("\x1b[25;1Hnew");
  EXPECT_EQ(screen.RowText(24, 1, 6), "bottom");
  EXPECT_EQ(screen.RowText(25, 1, 3), "new");
  // The cursor was left on row 25, which now goes, so it must be brought back to 24. "bottom"
  // staying on row 24 shows that shrinking drops the last row and does not scroll.
  screen.SetRows(24);
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.RowText(24, 1, 6), "bottom");
}

TEST(ScreenModelTest, TheLastCellScrollsTheScreen) {
  // Writing the last cell wraps, and the wrap scrolls: Z itself moves up to row 24.
  ScreenModel screen = Fed("top\r\nsecond\x1b[25;80HZ");
  EXPECT_EQ(screen.RowText(1, 1, 7), "second ");
  EXPECT_EQ(screen.Cell(80, 24).Character, 'Z');
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(ScreenModelTest, WithWrapOffTheLastColumnIsOverwritten) {
  // A and B take columns 78 and 79; C, D and E each overwrite column 80, so only E remains there.
  ScreenModel screen = Fed("\x1b[?7l\x1b[2;78HABCDE");
  EXPECT_EQ(screen.RowText(2, 78, 80), "ABE");
  EXPECT_EQ(screen.RowText(3, 1, 3), "   ");
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.CursorRow(), 2);
  // The mode is accepted with "=" as well as "?", and F at column 80 wraps again.
  screen.Feed("\x1b[=7h\x1b[2;80HF");
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 3);
}

TEST(ScreenModelTest, ClearScreenUsesTheCurrentAttributeAndHomes) {
  // White is 7, and bold makes it 15. The clear must take that attribute from the sequence before
  // it and leave it current.
  ScreenModel screen = Fed("junk\x1b[20;30Hmore\x1b[1;37;44m\x1b[2J");
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(screen.Cell(column, row).Attribute, MakeAttribute(15, 1));
    }
  }
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CurrentAttribute(), MakeAttribute(15, 1));
}

// Three rows of letters with the cursor at column 4 of the middle one, then the erase in red
// on blue.
struct EraseCase {
  // The erase sequence to feed, then the first eight columns expected in rows 1 to 3.
  const char* Sequence;
  const char* Row1;
  const char* Row2;
  const char* Row3;
};

TEST(ScreenModelTest, EraseBlanksInTheCurrentAttributeAndKeepsTheCursor) {
  // The cell under the cursor is erased in both directions: with the cursor on D, ESC[K leaves ABC
  // and ESC[1K leaves EFGH. The J forms also take every row below or above.
  const EraseCase cases[] = {
      {"\x1b[K", "ABCDEFGH", "ABC     ", "ABCDEFGH"},
      {"\x1b[0K", "ABCDEFGH", "ABC     ", "ABCDEFGH"},
      {"\x1b[1K", "ABCDEFGH", "    EFGH", "ABCDEFGH"},
      {"\x1b[2K", "ABCDEFGH", "        ", "ABCDEFGH"},
      {"\x1b[J", "ABCDEFGH", "ABC     ", "        "},
      {"\x1b[0J", "ABCDEFGH", "ABC     ", "        "},
      {"\x1b[1J", "        ", "    EFGH", "ABCDEFGH"},
  };
  const std::uint8_t erased = MakeAttribute(4, 1);
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Sequence)));
    ScreenModel screen = Fed("ABCDEFGH\r\nABCDEFGH\r\nABCDEFGH\x1b[2;4H\x1b[31;44m");
    screen.Feed(c.Sequence);
    EXPECT_EQ(screen.RowText(1, 1, 8), c.Row1);
    EXPECT_EQ(screen.RowText(2, 1, 8), c.Row2);
    EXPECT_EQ(screen.RowText(3, 1, 8), c.Row3);
    for (int row = 1; row <= 3; ++row) {
      for (int column = 1; column <= 8; ++column) {
        // The text has no spaces of its own, so a space here means an erased cell. The letters
        // were written before the colour was set and must still be light grey on black.
        bool blank = screen.Cell(column, row).Character == ' ';
        EXPECT_EQ(screen.Cell(column, row).Attribute, blank ? erased : LightGreyOnBlack)
            << "column " << column << ", row " << row;
      }
    }
    EXPECT_EQ(screen.CursorColumn(), 4);
    EXPECT_EQ(screen.CursorRow(), 2);
  }
}

TEST(ScreenModelTest, EraseModesThatDoNotExistEraseNothing) {
  for (const char* sequence : {"\x1b[3J", "\x1b[5K"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
    // The cursor stands among the letters, so an erase in either direction would remove some of
    // them.
    ScreenModel screen = Fed("ABCDEFGH\x1b[1;4H");
    screen.Feed(sequence);
    EXPECT_EQ(screen.RowText(1, 1, 8), "ABCDEFGH");
  }
}

TEST(ScreenModelTest, SaveAndRestoreKeepThePositionOnly) {
  // The colours are reset between save and restore, so a restore that also brought back the
  // attribute would show red on blue.
  ScreenModel screen = Fed("\x1b[1;31;44m\x1b[12;34H\x1b[s\x1b[0m\x1b[2;2HX\x1b[u");
  EXPECT_EQ(screen.CursorColumn(), 34);
  EXPECT_EQ(screen.CursorRow(), 12);
  EXPECT_EQ(screen.CurrentAttribute(), LightGreyOnBlack);
  screen.Feed("Y");
  EXPECT_EQ(screen.Cell(34, 12), (ScreenCell{'Y', LightGreyOnBlack}));

  // Without an earlier save, a restore goes to the top left corner.
  ScreenModel unsaved = Fed("\x1b[9;9H\x1b[u");
  EXPECT_EQ(unsaved.CursorColumn(), 1);
  EXPECT_EQ(unsaved.CursorRow(), 1);
}

TEST(ScreenModelTest, UnknownSequencesAreSkipped) {
  // Some of these end in a letter that has a meaning without the "?", such as ESC[?2J, so the
  // private mark must keep them from being obeyed.
  const char* const cases[] = {
      "\x1b[6n",    "\x1b[8;25;80t", "\x1b[?25l", "\x1b[?25h", "\x1b[>0c",
      "\x1b[?5;5H", "\x1b[?2J",      "\x1b[ q",   "\x1b[!p",   "\x1b[1;2r",
      "\x1b[4~",    "\x1b[10@",      "\x1b[5X",   "\x1b[2M",   "\x1b[=3h",
  };
  for (const char* sequence : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
    // The cursor is put back on A before the sequence. C replaces A only if the sequence neither
    // moved the cursor nor printed any of its own bytes.
    ScreenModel screen = Fed(std::string("\x1b[1;33;47m\x1b[3;3HAB\x1b[3;3H") + sequence + "C");
    EXPECT_EQ(screen.RowText(3, 1, 5), "  CB ");
    EXPECT_EQ(screen.Cell(3, 3).Attribute, 0x7E);
    EXPECT_EQ(screen.CursorColumn(), 4);
    EXPECT_EQ(screen.CursorRow(), 3);
  }
}

TEST(ScreenModelTest, EscapeWithoutBracketStartsNoSequence) {
  // A second ESC begins a new sequence instead of being swallowed by the first; the same holds
  // after ESC and a character other than the bracket.
  ScreenModel screen = Fed("\x1b\x1b[3;3HZ");
  EXPECT_EQ(screen.Cell(3, 3).Character, 'Z');
  ScreenModel other = Fed("\x1b(\x1b[4;4HZ");
  EXPECT_EQ(other.Cell(4, 4).Character, 'Z');
}

TEST(ScreenModelTest, OverlongSequencesAreDroppedWithoutHarm) {
  // Unlike the 20-digit number in the cursor cases, which is clamped, a sequence of this length is
  // dropped whole. It must still be read to its final byte, or the remaining digits would be
  // printed. X therefore lands at the old position in the old colour.
  const std::string moves = "\x1b[" + std::string(5000, '9') + ";5H";
  const std::string colours = "\x1b[";
  std::string manyColours = colours;
  for (int i = 0; i < 1000; ++i) manyColours += "1;31;";
  manyColours += "44m";
  ScreenModel screen = Fed("\x1b[2;2H" + moves + manyColours + "X");
  EXPECT_EQ(screen.Cell(2, 2), (ScreenCell{'X', LightGreyOnBlack}));
  EXPECT_EQ(screen.CursorColumn(), 3);
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(ScreenModelTest, AllBytesAndRandomBytesNeverBreakIt) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  ScreenModel screen;
  // The same screen takes all three passes, so each one starts from the cursor and state the last
  // one left.
  for (int pass = 0; pass < 3; ++pass) {
    screen.Feed(every);
    ExpectCursorOnScreen(screen);
  }
  ExpectScreenStillAnswers(screen);

  // Bytes that a sequence is made of come often, so that many half-sequences arise.
  std::mt19937 random(437);
  // The generator has a fixed seed and a standard algorithm, so a failing round comes back on the
  // next run.
  const std::string favoured = "\x1b[;0123456789HfABCDJKmsuhl?=\n\r\b\t";
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 500; ++i) {
      bool pick = random() % 2 == 0;
      bytes += pick ? favoured[random() % favoured.size()] : static_cast<char>(random() % 256);
    }
    ScreenModel fuzzed;
    fuzzed.Feed(bytes);
    // The range is checked first because the next helper moves the cursor itself and would hide a
    // bad position.
    ExpectCursorOnScreen(fuzzed);
    ExpectScreenStillAnswers(fuzzed);
  }
}

TEST(ScreenModelTest, PutAtWritesWithoutMovingTheCursorAndCutsAtColumn80) {
  ScreenModel screen = Fed("\x1b[1;31m\x1b[10;20H");
  // "Chat" fills columns 77 to 80 and the rest is cut, not wrapped. The attribute given applies to
  // these cells only; the current one stays bright red, 4 + 8 = 12.
  screen.PutAt(77, 25, MakeAttribute(0, 7), "Chat\x1b[2J!");
  EXPECT_EQ(screen.RowText(25, 76, 80), " Chat");
  EXPECT_EQ(screen.Cell(77, 25).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(screen.Cell(76, 25).Attribute, LightGreyOnBlack);
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.CursorColumn(), 20);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CurrentAttribute(), MakeAttribute(12, 0));

  // Nothing is interpreted: an escape is just a character.
  screen.PutAt(1, 5, LightGreyOnBlack, "\x1b[H\a");
  EXPECT_EQ(screen.RowText(5, 1, 4), "\x1b[H\a");
  EXPECT_EQ(screen.BellCount(), 0);
  EXPECT_EQ(screen.CursorColumn(), 20);
}

TEST(ScreenModelTest, PutAtOffTheScreenDrawsOnlyWhatFalls) {
  ScreenModel screen;
  // The text starts two columns left of the screen: a and b fall at -1 and 0, c and d at columns 1
  // and 2.
  screen.PutAt(-1, 3, LightGreyOnBlack, "abcd");
  EXPECT_EQ(screen.RowText(3, 1, 3), "cd ");
  screen.PutAt(1, 0, LightGreyOnBlack, "row 0");
  screen.PutAt(1, 26, LightGreyOnBlack, "row 26");
  screen.PutAt(81, 1, LightGreyOnBlack, "column 81");
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
}

TEST(ScreenModelTest, ClearBlanksInTheAttributeGivenAndHomes) {
  // Green is made current so that the test can tell the attribute passed to Clear from the one
  // ESC[2J would use.
  ScreenModel screen = Fed("text\x1b[9;9H\x1b[32m");
  screen.Clear(MakeAttribute(15, 1));
  EXPECT_EQ(screen.Cell(1, 1), (ScreenCell{' ', MakeAttribute(15, 1)}));
  EXPECT_EQ(screen.Cell(80, 25), (ScreenCell{' ', MakeAttribute(15, 1)}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(ScreenModelTest, RowTextGivesTheCharactersOfARowOrPartOfIt) {
  // 3 + 76 + 1 characters fill the row exactly, so both ends can be checked.
  ScreenModel screen = Fed(std::string("\x1b[7;1H") + "\xDA\xC4\xBF" + std::string(76, '.') + "!");
  EXPECT_EQ(screen.RowText(7), "\xDA\xC4\xBF" + std::string(76, '.') + "!");
  EXPECT_EQ(screen.RowText(7, 2, 3), "\xC4\xBF");
  EXPECT_EQ(screen.RowText(7, 80, 80), "!");
  // A range that runs past either edge is cut to the screen, here to columns 1 and 2; one whose
  // end lies before its start gives an empty text.
  EXPECT_EQ(screen.RowText(7, -5, 2), "\xDA\xC4");
  EXPECT_EQ(screen.RowText(7, 79, 200), ".!");
  EXPECT_EQ(screen.RowText(7, 5, 4), "");
  // A row off the screen has no text; it is not some other row's.
  EXPECT_EQ(screen.RowText(0), "");
  EXPECT_EQ(screen.RowText(26), "");
}

}  // namespace
