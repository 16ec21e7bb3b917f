// The file helpers: DOS paths found in any letter case, whole-file reads of regular files only,
// the text-line rule, and the number rule on any input.
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "platform/text/text_lines.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ResolveDosPathTest, FindsEachComponentInWhateverCaseItWasWritten) {
  ScratchDir dir;
  dir.WriteFile("BBS/Node1/DORINFO1.DEF", "x");
  dir.WriteFile("BBS/Node1/chain.txt", "x");
  // The absolute root lets one case prove that a full path resolves too. The relative cases depend
  // on the scratch directory being the working directory.
  const std::string root = dir.Path().string();

  // Only the spelling of a name changes, never the shape of the path: the ./ and ../ components
  // come back where they stood instead of being collapsed.
  const std::pair<std::string, std::string> cases[] = {
      // Backslashes separate like slashes.
      {"BBS\\Node1\\DORINFO1.DEF", "BBS/Node1/DORINFO1.DEF"},
      {"bbs\\node1\\dorinfo1.def", "BBS/Node1/DORINFO1.DEF"},
      {"bbs/NODE1\\Chain.TXT", "BBS/Node1/chain.txt"},
      {root + "/bbs\\node1\\dorinfo1.def", root + "/BBS/Node1/DORINFO1.DEF"},
      {"./bbs/./node1/../Node1/dorinfo1.def", "./BBS/./Node1/../Node1/DORINFO1.DEF"},
      // What exists in no case keeps its name, and so does everything below it.
      {"bbs\\node1\\door.sys", "BBS/Node1/door.sys"},
      {"bbs\\node2\\DORINFO1.DEF", "BBS/node2/DORINFO1.DEF"},
      {"C:\\RA\\dorinfo1.def", "C:/RA/dorinfo1.def"},
      {"", ""},
  };
  for (const auto& [written, expected] : cases) {
    EXPECT_EQ(ResolveDosPath(written), expected) << written;
  }
}

// This needs a file system that tells letter case apart; otherwise the three writes would land in
// one file. In name order capitals come before small letters, so PCBOARD.SYS sorts ahead of
// PCBoard.sys at the fourth letter, O (79) against o (111).
TEST(ResolveDosPathTest, ANameThatExistsAsWrittenIsKeptOverOtherCases) {
  ScratchDir dir;
  dir.WriteFile("pcboard.sys", "lower");
  dir.WriteFile("PCBoard.sys", "mixed");
  dir.WriteFile("PCBOARD.SYS", "upper");

  EXPECT_EQ(ResolveDosPath("pcboard.sys"), "pcboard.sys");
  EXPECT_EQ(ResolveDosPath("PCBoard.sys"), "PCBoard.sys");
  // No exact match: the first of the matches in name order.
  EXPECT_EQ(ResolveDosPath("Pcboard.Sys"), "PCBOARD.SYS");
}

TEST(ReadWholeFileTest, GivesEveryByteOfARegularFile) {
  ScratchDir dir;
  // The length is given because the text holds a NUL: without it the string would end after the 6
  // bytes of "line\r\n". The Ctrl-Z must survive as well, since ending text there is left to
  // SplitTextLines.
  const std::string content("line\r\n\0\x1a\xff end", 13);
  dir.WriteFile("drop.dat", content);
  dir.WriteFile("empty.dat", "");

  EXPECT_EQ(ReadWholeFile("drop.dat"), content);
  // An empty file is a successful read of no bytes, distinct from the nullopt of a failed one.
  EXPECT_EQ(ReadWholeFile("empty.dat"), std::string());
}

TEST(ReadWholeFileTest, GivesNothingForWhatIsNotARegularFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "folder");
  // Were the pipe not created, the last check would still pass, because a missing file gives
  // nullopt too.
  ASSERT_EQ(mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);

  // Clearing errno first keeps a value left by an earlier call from satisfying the check.
  errno = 0;
  EXPECT_EQ(ReadWholeFile("missing.dat"), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(ReadWholeFile("folder"), std::nullopt);
  EXPECT_EQ(errno, EISDIR);
  // A FIFO with no writer would block a plain open for ever.
  EXPECT_EQ(ReadWholeFile("pipe"), std::nullopt);
}

TEST(ReadWholeFileTest, StopsAtOneMebibyte) {
  ScratchDir dir;
  constexpr std::size_t MiB = 1024 * 1024;
  std::string content(MiB + 5000, 'a');
  // The marker is the last byte that fits, at index 1048575. Finding it at the end of the result
  // shows that the file's beginning was kept; the size alone would not. A longer file is cut, not
  // refused.
  content[MiB - 1] = 'z';
  dir.WriteFile("huge.dat", content);

  std::optional<std::string> read = ReadWholeFile("huge.dat");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), MiB);
  EXPECT_EQ(read->back(), 'z');
}

TEST(SplitTextLinesTest, EndsLinesAtCrLfBareCrAndBareLf) {
  using Lines = std::vector<std::string>;
  // A line end closes a line and opens none, so "\r\n" is one empty line and "" is no line at all.
  // Text after the last end still counts as a line, and a NUL is an ordinary character.
  const std::pair<std::string, Lines> cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      // Every end is one line end: CR CR LF and LF CR are two, LF LF is an empty line.
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      // A Ctrl-Z ends the text, wherever it stands.
      {"one\r\ntwo\x1athree\r\n", {"one", "two"}},
      {"one\r\n\x1a", {"one"}},
      {"\x1a"
       "one\r\n",
       {}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(SplitTextLines(text), expected) << testing::PrintToString(text);
  }
}

TEST(SplitTextLinesTest, KeepsTheFirst255CharactersOfALongLine) {
  // The 300 surplus characters are dropped, not wrapped into a further line, so three lines come
  // back. The last one has no line end, which checks the cut there too.
  std::string longLine = std::string(255, 'x') + std::string(300, 'y');
  std::vector<std::string> lines = SplitTextLines(longLine + "\r\nnext\r\n" + longLine);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'x'));
}

// A number outside the list is no error, so a short file reads as if blank lines followed it.
TEST(LineAtTest, CountsFromOneAndGivesEmptyTextOutside) {
  const std::vector<std::string> lines = {"first", "second"};
  EXPECT_EQ(LineAt(lines, 1), "first");
  EXPECT_EQ(LineAt(lines, 2), "second");
  EXPECT_EQ(LineAt(lines, 3), "");
  EXPECT_EQ(LineAt(lines, 0), "");
}

TEST(CharactersOfTest, CutsFromFirstToLastShorterWhenTheTextIsShort) {
  struct Case {
    std::string Text;
    // Both ends count from one and are included, so 1 to 4 of "14400" is "1440". A First of 0
    // gives empty text and is not moved up to 1. With SIZE_MAX as Last, computing Last + 1 would
    // wrap to 0.
    std::size_t First, Last;
    std::string Expected;
  };
  const Case cases[] = {
      {"14400 BAUD,N,8,1", 1, 4, "1440"},
      {"1 C:\\RA\\dorinfo1.def", 3, 52, "C:\\RA\\dorinfo1.def"},
      {"abc", 3, 3, "c"},
      {"abc", 4, 10, ""},
      {"abc", 2, 1, ""},
      {"abc", 0, 2, ""},
      {"abc", 1, SIZE_MAX, "abc"},
      {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharactersOf(c.Text, c.First, c.Last), c.Expected)
        << c.Text << " " << c.First << ".." << c.Last;
  }
}

TEST(NumberOfTest, ReadsBlanksSignAndDigitsToTheEndAndAnythingElseAsZero) {
  // Zero stands for bad input as well as for a real 0, so the result cannot tell them apart. Only
  // leading spaces are skipped: a tab or a trailing space spoils the number. The limit applies
  // only if the whole text is valid: 400 nines give LLONG_MAX, but the same digits followed by x
  // give 0, so scanning must go on past the overflow.
  const std::pair<std::string, long long> cases[] = {
      {"30", 30},
      {"  45", 45},
      {"+7", 7},
      {"-100", -100},
      {" -0012", -12},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {"30 ", 0},
      {"1 2", 0},
      {"12a", 0},
      {"--5", 0},
      {"\t5", 0},
      {"1800.0", 0},
      {"0 BA", 0},
      {std::string("5\0", 2), 0},
      {"\xff\x80", 0},
      {"9223372036854775807", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN},
      // Longer runs of digits hold at the limit instead of overflowing.
      {"9223372036854775808", LLONG_MAX},
      {"-9223372036854775809", LLONG_MIN},
      {std::string(400, '9'), LLONG_MAX},
      {"-" + std::string(400, '9'), LLONG_MIN},
      {std::string(400, '9') + "x", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(NumberOf(text), expected) << testing::PrintToString(text);
  }
}

}  // namespace
