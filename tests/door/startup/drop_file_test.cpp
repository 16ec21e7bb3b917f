// The drop-file reader: the caller's particulars from each of the eight layouts, whatever line
// ends the BBS wrote, PCBOARD.SYS as the binary record it is, chain.txt's seconds with any
// decimals, DOOR32.SYS as each host fills it, bad input read without harm, and the report of a
// file that cannot be opened.
#include "door/startup/drop_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "door/startup/door_options.h"
#include "door/startup/node_config.h"
#include "door/startup/node_refusal.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Puts the five fields into one string, so that a single comparison covers them and a failure
// prints them together. The brackets make blanks at the edges visible: an ANSI flag of " 0"
// differs from "0".
std::string Describe(const CallerInfoFields& info) {
  return "first [" + info.FirstName + "] last [" + info.LastName + "] speed [" + info.SpeedText +
         "] minutes [" + info.TimeAllowedText + "] ansi [" + info.AnsiFlag + "]";
}

CallerInfoFields Caller(std::string first, std::string last, std::string speed, std::string minutes,
                        std::string ansi) {
  // Aggregate initialisation goes by position, so this order must stay that of the members of
  // CallerInfoFields.
  return {std::move(first), std::move(last), std::move(speed), std::move(minutes), std::move(ansi)};
}

// Lines numbered from 1 as the layouts count them; lines not given are empty.
Lines NumberedLines(std::size_t count,
                    std::initializer_list<std::pair<std::size_t, std::string>> set) {
  // Numbers must lie from 1 to count, as the index is not checked: number 5 fills lines[4], while
  // 0 would wrap round to a huge index.
  Lines lines(count);
  for (const auto& [number, text] : set) lines[number - 1] = text;
  return lines;
}

enum class LineEnd { CrLf, Lf, Cr, Mixed };

// Ends the last line too, so a test of an unended last line has to take that end off again.
std::string JoinLines(const Lines& lines, LineEnd end) {
  // The order matters when lines are empty. A lone CR is followed by the next line's CR LF, giving
  // "\r\r\n", which is still two ends. Were LF to come after CR, an empty line between them would
  // make "\r\n", one end instead of two, and later lines would move up by one.
  static const char* const Mixed[] = {"\r\n", "\n", "\r"};
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    switch (end) {
      case LineEnd::CrLf:
        text += "\r\n";
        break;
      case LineEnd::Lf:
        text += "\n";
        break;
      case LineEnd::Cr:
        text += "\r";
        break;
      case LineEnd::Mixed:
        text += Mixed[i % 3];
        break;
    }
  }
  return text;
}

// A byte record: filler everywhere, the texts given at their 1-based positions.
std::string Record(std::size_t size, char filler,
                   std::initializer_list<std::pair<std::size_t, std::string>> fields) {
  std::string record(size, filler);
  // Overwrites in place, so the record keeps its size as long as the text fits before the end; a
  // longer one would make the record grow. Position 11 with "9600" fills bytes 11 to 14.
  for (const auto& [position, text] : fields) record.replace(position - 1, text.size(), text);
  return record;
}

// Gives each test a fresh simulation and its own scratch directory. The reader takes its input
// from the global NodeConfig and leaves its result in the global CallerInfo, so the helpers here
// set the one and return the other.
class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSimulation(); }

  // Reads content as a drop file of the type given; the program must go on.
  CallerInfoFields ReadAs(const std::string& type, const std::string& content) {
    dir_.WriteFile("drop.fil", content);
    // Cleared before each read, or a field that the reader leaves alone would still hold the
    // previous case's value. DropFileConnection is not cleared here; a test that looks at it must
    // do so itself.
    CallerInfo = CallerInfoFields();
    NodeConfig.BbsType = type;
    NodeConfig.DropFilePath = "drop.fil";
    // No value means that the reader returned; a number would be the code with which it ended the
    // program. The check is not fatal, so the caller still gets the fields to compare.
    EXPECT_EQ(RunUntilEnd(ReadDropFile), std::nullopt) << "the reader ended the program";
    return CallerInfo;
  }

  static std::string RowText(int row) {
    std::string text = ConsoleScreen().RowText(row);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The report starts in row 1. Its second sentence stands in row 2 unless the first is longer
  // than 80 columns, when the caller passes the row it moves to.
  void ExpectDropFileReport(const std::string& firstLine, int pleaseRow = 2) {
    EXPECT_EQ(RowText(1), firstLine.substr(0, 80));
    EXPECT_EQ(RowText(pleaseRow), "Please check path given in tolvset");
    // Cell takes the column first and then the row; these are the first characters of the two
    // sentences.
    EXPECT_EQ(ConsoleScreen().Cell(1, 1).Attribute, MakeAttribute(15, 0));
    EXPECT_EQ(ConsoleScreen().Cell(1, pleaseRow).Attribute, MakeAttribute(15, 0));
    ExpectStartUpErrorTones();
  }

  ScratchDir dir_;
};

// Content is kept as separate lines, not as text, so that one case can be joined with each kind of
// line end.
struct TextCase {
  const char* Name;
  std::string Type;
  Lines Content;
  CallerInfoFields Expected;
};

// The text layouts with the examples of their rules.
std::vector<TextCase> TextCases() {
  // The name is split at its first blank, and a single word becomes the last name: "JOHN Q PUBLIC"
  // gives JOHN and "Q PUBLIC", "SYSOP" gives an empty first name. The speed keeps four characters,
  // so 14400 becomes "1440", and a local caller has "0 BA" whatever rate the file gives. Type 1
  // cuts both names to 15 characters and the minutes to three, hence "120" from 1200. Flags that a
  // layout does not know are kept, as "7E", or dropped, as "true" in small letters for type 5.
  return {
      {"dorinfo remote", "1",
       NumberedLines(13,
                     {{5, "14400 BAUD,N,8,1"}, {7, "JOHN"}, {8, "PUBLIC"}, {10, "1"}, {12, "45"}}),
       Caller("JOHN", "PUBLIC", "1440", "45", "1")},
      {"dorinfo local, long names cut", "1",
       NumberedLines(12, {{5, "0 BAUD,N,8,1"},
                          {7, "BARTHOLOMEW-JAMES"},
                          {8, "FITZGERALD-SMYTHE"},
                          {10, "0"},
                          {12, "1200"}}),
       Caller("BARTHOLOMEW-JAM", "FITZGERALD-SMYT", "0 BA", "120", "0")},
      {"callinfo three words", "4",
       NumberedLines(30, {{1, "MARY ANN SMITH"}, {2, "5"}, {5, "60"}, {6, "1"}}),
       Caller("MARY", "ANN SMITH", "3840", "60", "1")},
      {"callinfo unknown speed code", "4",
       NumberedLines(28, {{1, "SYSOP"}, {2, "7"}, {5, " 90 "}, {6, "GRAPHICS-ON!"}}),
       Caller("", "SYSOP", "", " 90 ", "GRAPHICS-O")},
      {"callinfo local", "4",
       NumberedLines(28, {{1, "SAM"}, {2, "0"}, {5, "15"}, {6, "0"}, {28, "LOCAL"}}),
       Caller("", "SAM", "0 BA", "15", "0")},
      {"sfdoors local", "5",
       NumberedLines(10, {{2, "JANE DOE-WITHALONGERNAME"}, {5, "0"}, {7, "120"}, {10, "TRUE"}}),
       Caller("JANE", "DOE-WITHALONGER", "0 BA", "120", "1")},
      {"sfdoors remote", "5",
       NumberedLines(10, {{2, " LEADINGBLANK"}, {5, "19200"}, {7, "60"}, {10, "FALSE"}}),
       Caller("", "LEADINGBLANK", "1920", "60", "0")},
      {"sfdoors ansi in other case", "5",
       NumberedLines(10, {{2, "A B"}, {5, "2400"}, {7, "5"}, {10, "true"}}),
       Caller("A", "B", "2400", "5", "")},
      {"door.sys COM0 is local", "6",
       NumberedLines(20,
                     {{1, "COM0:"}, {2, "2400"}, {10, "JOHN Q PUBLIC"}, {19, "30"}, {20, "GR"}}),
       Caller("JOHN", "Q PUBLIC", "0 BA", "30", "1")},
      {"door.sys remote", "6",
       NumberedLines(20, {{1, "COM2:"}, {2, "9600"}, {10, "ANN LEE"}, {19, "1440"}, {20, "NG"}}),
       Caller("ANN", "LEE", "9600", "1440", "0")},
      {"door.sys speed Local", "6",
       NumberedLines(20, {{1, "COM1:"}, {2, "Local"}, {10, "SYSOP"}, {19, "99"}, {20, "7E"}}),
       Caller("", "SYSOP", "0 BA", "99", "7E")},
      {"chain.txt local", "7",
       NumberedLines(20, {{2, "ALICE VAN DER COOPERSMITH-JONESBURY"},
                          {14, "1"},
                          {15, "0"},
                          {16, "1234.5"},
                          {20, "9600"}}),
       Caller("ALICE", "VAN DER COOPERSMITH-JONES", "0 BA", "20", "1")},
      {"chain.txt remote", "7",
       NumberedLines(20, {{2, "BOB"}, {14, "0"}, {15, "1"}, {16, "95"}, {20, "14400"}}),
       Caller("", "BOB", "1440", "1", "0")},
  };
}

TEST_F(DropFileTest, ReadsEachTextLayoutWithAnyLineEnds) {
  const std::pair<LineEnd, const char*> ends[] = {{LineEnd::CrLf, "CR LF"},
                                                  {LineEnd::Lf, "LF"},
                                                  {LineEnd::Cr, "CR"},
                                                  {LineEnd::Mixed, "mixed"}};
  for (const TextCase& c : TextCases()) {
    // The expected fields are the same for the four kinds of end; endName tells in a failure which
    // one went wrong.
    for (const auto& [end, endName] : ends) {
      EXPECT_EQ(Describe(ReadAs(c.Type, JoinLines(c.Content, end))), Describe(c.Expected))
          << c.Name << " with " << endName;
    }
  }
}

TEST_F(DropFileTest, ReadsTheLastLineWithoutAnEndAndStopsAtCtrlZ) {
  const Lines door =
      NumberedLines(20, {{1, "COM1"}, {2, "2400"}, {10, "JOHN SMITH"}, {19, "30"}, {20, "GR"}});
  std::string text = JoinLines(door, LineEnd::Lf);
  text.pop_back();
  EXPECT_EQ(Describe(ReadAs("6", text)), Describe(Caller("JOHN", "SMITH", "2400", "30", "1")));

  // Whatever stands after a Ctrl-Z is not part of the text.
  std::string cut = JoinLines(NumberedLines(3, {{1, "COM1"}, {2, "2400"}}), LineEnd::CrLf) +
                    "\x1a" + JoinLines(door, LineEnd::CrLf);
  EXPECT_EQ(Describe(ReadAs("6", cut)), Describe(Caller("", "", "2400", "", "")));
}

TEST_F(DropFileTest, ReadsPcBoardRecordsByteForByte) {
  // Bytes that a text reader takes for line ends, end of text and padding stand before the
  // fields; the name field is padded with NULs or blanks.
  const std::string noise("\r\n\x1a\0\r\x1a\n\0\r\n", 10);
  // Eighty bytes, enough to fill positions 23 to 84 of a 14.x record, right up to the name at 85.
  const std::string noisyLong = noise + noise + noise + noise + noise + noise + noise + noise;
  struct PcBoardCase {
    const char* Name;
    std::string Type;
    std::string Content;
    CallerInfoFields Expected;
  };
  // In a 12.x record the speed stands at 11 to 14, the name at 15 to 39 and the ANSI flag at 57
  // and 58; in 14.x the flag is at 12, the speed at 19 and the name at 85. NULs in the name count
  // as blanks, and a pair of blanks ends it: "MARY\0ANN\0\0SMITH" gives MARY and ANN. That
  // literal's length of 16 takes in its closing NUL, so that with nine blanks it fills the 25
  // places. A name with no such pair yields no last name. A flag of "-1" becomes "1", others stay
  // as they are.
  const PcBoardCase cases[] = {
      {"12.x, blanks after the name", "2",
       Record(
           128, '\0',
           {{1, noise}, {11, "9600"}, {15, "JOHN Q PUBLIC            "}, {40, noise}, {57, "-1"}}),
       Caller("JOHN", "Q PUBLIC", "9600", "30", "1")},
      {"12.x, NULs after the name", "2",
       Record(128, '\0', {{1, noise}, {11, "2400"}, {15, "JOHN Q PUBLIC"}, {57, " 0"}}),
       Caller("JOHN", "Q PUBLIC", "2400", "30", " 0")},
      {"12.x, NULs between the names", "2",
       Record(60, '\r',
              {{11, "Loca"},
               {15, std::string("MARY\0ANN\0\0SMITH", 16)},
               {31, "         "},
               {57, "-1"}}),
       Caller("MARY", "ANN", "0 BA", "30", "1")},
      {"12.x, 25 characters and no pair of blanks", "2",
       Record(58, '\n', {{11, "1440"}, {15, "ABCDEFGHIJ KLMNOPQRSTUVWX"}, {57, "-1"}}),
       Caller("ABCDEFGHIJ", "", "1440", "30", "1")},
      {"12.x, a name with no blank", "2",
       Record(58, '\x1a', {{11, "1200"}, {15, "SYSOPSYSOPSYSOPSYSOPSYSOP"}, {57, "0"}}),
       Caller("", "", "1200", "30", "0\x1a")},
      {"14.x, blanks after the name", "3",
       Record(256, ' ',
              {{1, noisyLong.substr(0, 11)},
               {12, "1"},
               {13, noise.substr(0, 6)},
               {19, "2400"},
               {23, noisyLong.substr(0, 62)},
               {85, "JOHN Q PUBLIC"}}),
       Caller("JOHN", "Q PUBLIC", "2400", "30", "1")},
      {"14.x, local with NUL padding", "3",
       Record(108, '\0', {{1, noise}, {12, "0"}, {19, "Local"}, {85, "SAM JONES"}}),
       Caller("SAM", "JONES", "0 BA", "30", "0")},
  };
  for (const PcBoardCase& c : cases) {
    EXPECT_EQ(Describe(ReadAs(c.Type, c.Content)), Describe(c.Expected)) << c.Name;
  }
}

TEST_F(DropFileTest, ReadsShortPcBoardRecordsAsFarAsTheyGo) {
  // The literals are split where the fields meet. Twelve bytes end in the middle of the speed,
  // which is then "96". "JOHN Q" ends before any pair of blanks, so the last name stays empty,
  // while the two blanks after PUBLIC close the name and keep the rest out. The minutes are 30
  // even for an empty record.
  const std::pair<std::string, CallerInfoFields> twelve[] = {
      {"", Caller("", "", "", "30", "")},
      {"012345678996", Caller("", "", "96", "30", "")},
      {"0123456789"
       "9600"
       "JOHN Q",
       Caller("JOHN", "", "9600", "30", "")},
      {"0123456789"
       "9600"
       "JOHN Q PUBLIC  and the rest",
       Caller("JOHN", "Q PUBLIC", "9600", "30", "")},
  };
  for (const auto& [content, expected] : twelve) {
    EXPECT_EQ(Describe(ReadAs("2", content)), Describe(expected)) << content;
  }
  // Twelve bytes of a 14.x record reach just as far as the ANSI flag, the last of them.
  EXPECT_EQ(Describe(ReadAs("3", "01234567890-")), Describe(Caller("", "", "", "30", "-")));
}

TEST_F(DropFileTest, TakesTheWholeSecondsOfChainTxtWhateverTheirDecimals) {
  // Minutes are whole seconds divided by 60, with both remainders dropped: 1234.5 gives 1234 and
  // then 20, 59.99 gives 0. The value 40000 lies above the 16-bit limit of 32767 and must still
  // give 666. Text that is no number counts as 0, as does "1800 .0" with its blank before the
  // point. Three hundred nines stop at the largest long long instead of overflowing.
  const std::pair<std::string, std::string> cases[] = {
      {"1800", "30"},
      {"1800.0", "30"},
      {"1800.00", "30"},
      {"1234.5", "20"},
      {"95", "1"},
      {"59.99", "0"},
      {" 600.000", "10"},
      {"32767", "546"},
      {"40000", "666"},
      {"86400.00", "1440"},
      {"-120.5", "-2"},
      {"1.2.3", "0"},
      {".75", "0"},
      {"", "0"},
      {"unknown", "0"},
      {"1800 .0", "0"},
      {std::string(300, '9'), std::to_string(LLONG_MAX / 60)},
  };
  for (const auto& [seconds, minutes] : cases) {
    Lines chain = NumberedLines(20, {{2, "ALICE SMITH"}, {14, "1"}, {15, "1"}, {20, "2400"}});
    chain[15] = seconds;
    EXPECT_EQ(Describe(ReadAs("7", JoinLines(chain, LineEnd::CrLf))),
              Describe(Caller("ALICE", "SMITH", "2400", minutes, "1")))
        << seconds;
  }
}

TEST_F(DropFileTest, ReadsShortAndEmptyFilesAsEmptyFields) {
  // What an empty file gives depends on the layout: types 2 and 3 have a fixed 30 minutes, type 7
  // works its minutes out and gets "0", and the others copy a line that is not there.
  const std::pair<std::string, CallerInfoFields> empty[] = {
      {"1", Caller("", "", "", "", "")},   {"2", Caller("", "", "", "30", "")},
      {"3", Caller("", "", "", "30", "")}, {"4", Caller("", "", "", "", "")},
      {"5", Caller("", "", "", "", "")},   {"6", Caller("", "", "", "", "")},
      {"7", Caller("", "", "", "0", "")},
  };
  for (const auto& [type, expected] : empty) {
    EXPECT_EQ(Describe(ReadAs(type, "")), Describe(expected)) << "type " << type;
  }
  EXPECT_EQ(Describe(ReadAs("1", "BBS\r\nSYSOP\r\nNAME\r\nCOM1\r\n2400 BAUD")),
            Describe(Caller("", "", "2400", "", "")));
}

TEST_F(DropFileTest, KeepsTheFirst255CharactersOfALongLine) {
  // Of these 401 characters the first 255 are kept: 200 A, the blank and 54 B, of which the last
  // name takes 25. The remainder must be dropped and not read as a further line, or the speed and
  // the minutes would be looked for on the wrong lines.
  const std::string longName = std::string(200, 'A') + " " + std::string(200, 'B');
  Lines chain = NumberedLines(20, {{2, longName}, {14, "1"}, {16, "600"}, {20, "9600"}});
  EXPECT_EQ(Describe(ReadAs("7", JoinLines(chain, LineEnd::Lf))),
            Describe(Caller(std::string(200, 'A'), std::string(25, 'B'), "9600", "10", "1")));

  Lines dorinfo = NumberedLines(12, {{5, std::string(300, '2')}, {7, "JOHN"}, {12, "30"}});
  EXPECT_EQ(Describe(ReadAs("1", JoinLines(dorinfo, LineEnd::CrLf))),
            Describe(Caller("JOHN", "", "2222", "30", "")));
}

TEST_F(DropFileTest, ReadsBinaryGarbageWithinTheFieldsLimits) {
  // A fixed seed makes the same garbage in each run, so a failure can be repeated. The arithmetic
  // is unsigned, where overflow wraps by definition.
  std::uint32_t seed = 12345;
  std::string garbage(4096, '\0');
  for (char& byte : garbage) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after a short period.
    byte = static_cast<char>(seed >> 16);
  }
  for (const char* type : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    CallerInfoFields info = ReadAs(type, garbage);
    // The first name is limited just by the 255 characters kept of a line, as some layouts do not
    // cut it; the other limits are the widest that a layout allows.
    EXPECT_LE(info.FirstName.size(), 255u) << type;
    EXPECT_LE(info.LastName.size(), 25u) << type;
    EXPECT_LE(info.SpeedText.size(), 4u) << type;
    EXPECT_LE(info.AnsiFlag.size(), 10u) << type;
  }
}

std::string DescribeConnection(const DropFileConnectionFields& connection) {
  // Tells "no connection given" from a handle of -1, which a file may well name.
  if (!connection.Named) return "none";
  return "type " + std::to_string(connection.CommType) + " handle " +
         std::to_string(connection.Handle);
}

struct Door32Case {
  const char* Name;
  std::string Content;
  CallerInfoFields Expected;
  std::string Connection;
};

TEST_F(DropFileTest, ReadsDoor32SysAsEachHostWritesIt) {
  const Door32Case cases[] = {
      {"standard-I/O door, LF alone",
       "0\n-1\n38400\nSynchronet BBS 3.20\n12\nJohn Smith\nJohnny B\n50\n60\n1\n1\n",
       Caller("Johnny", "B", "0 BA", "60", "1"), "type 0 handle -1"},
      {"socket door", "2\n7\n57600\nSynchronet\n3\nAnn Lee\nannie\n20\n45\n1\n2\n",
       Caller("", "annie", "5760", "45", "1"), "type 2 handle 7"},
      {"always 2 and -1, CR LF and a fixed allowance",
       "2\r\n-1\r\n115200\r\nENiGMA\r\n1\r\nJane Doe\r\njdoe\r\n30\r\n546\r\n1\r\n3\r\n",
       Caller("", "jdoe", "1152", "546", "1"), "type 2 handle -1"},
      {"comm type 0 with a live socket, seconds for minutes",
       "0\r\n5\r\n38400\r\nWWIV\r\n1\r\nBob Jones\r\nBOB\r\n30\r\n3600\r\n1\r\n1\r\n",
       Caller("", "BOB", "0 BA", "3600", "1"), "type 0 handle 5"},
      {"2 and 0 for a remote caller",
       "2\r\n0\r\n19200\r\nMystic\r\n4\r\nMARY ANN SMITH\r\n\r\n10\r\n15\r\n0\r\n3\r\n",
       Caller("MARY", "ANN SMITH", "1920", "15", "0"), "type 2 handle 0"},
      {"a name of blanks gives way to the real name",
       "2\n4\n38400\nTalisman\n9\nALICE SMITH\n   \n10\n30\n2\n4\n",
       Caller("ALICE", "SMITH", "3840", "30", "1"), "type 2 handle 4"},
      {"negative minutes", "2\n4\n2400\nB\n1\nX\nY\n1\n-5\n1\n1\n",
       Caller("", "Y", "2400", "0", "1"), "type 2 handle 4"},
      {"minutes beyond counting", "2\n4\n2400\nB\n1\nX\nY\n1\n99999999999999999999\n1\n1\n",
       Caller("", "Y", "2400", "9999", "1"), "type 2 handle 4"},
      {"minutes that are no number", "2\n4\n2400\nB\n1\nX\nY\n1\n60 min\n1\n1\n",
       Caller("", "Y", "2400", "0", "1"), "type 2 handle 4"},
      {"only the connection", "2\n5\n", Caller("", "", "", "0", ""), "type 2 handle 5"},
      {"empty", "", Caller("", "", "", "0", ""), "none"},
  };
  for (const Door32Case& c : cases) {
    // ReadAs does not clear this, and the empty file, which must give "none", comes right after a
    // case with handle 5.
    DropFileConnection = DropFileConnectionFields();
    EXPECT_EQ(Describe(ReadAs("8", c.Content)), Describe(c.Expected)) << c.Name;
    EXPECT_EQ(DescribeConnection(DropFileConnection), c.Connection) << c.Name;
  }
}

TEST_F(DropFileTest, Door32SysCommTypeZeroIsRemoteOnALineTheCommandLineNames) {
  const std::string standardIo = "0\n-1\n38400\nBBS\n1\nJOHN DOE\n\n1\n20\n1\n1\n";
  DoorOptions.Line = LineKind::StandardIo;
  EXPECT_EQ(ReadAs("8", standardIo).SpeedText, "3840");
  DoorOptions.Line = LineKind::Configured;
  EXPECT_EQ(ReadAs("8", standardIo).SpeedText, "0 BA");
}

TEST_F(DropFileTest, FindsDoor32SysWrittenInUpperCase) {
  // Tells something only on a file system that keeps letter cases apart; elsewhere the open would
  // succeed in any case.
  dir_.WriteFile("node1/DOOR32.SYS", "2\n6\n38400\nBBS\n1\nJOHN DOE\nJOHN DOE\n1\n20\n1\n1\n");
  // Set by hand, because ReadAs would put its own file name in place of this path.
  NodeConfig.BbsType = "8";
  NodeConfig.DropFilePath = "node1/door32.sys";
  EXPECT_EQ(RunUntilEnd(ReadDropFile), std::nullopt);
  EXPECT_EQ(Describe(CallerInfo), Describe(Caller("JOHN", "DOE", "3840", "20", "1")));
}

TEST_F(DropFileTest, FindsTheFileInTheCaseTheBbsWroteIt) {
  dir_.WriteFile(
      "BBS/NODE1/DORINFO1.DEF",
      JoinLines(NumberedLines(12, {{5, "2400 BAUD"}, {7, "JOHN"}, {8, "DOE"}}), LineEnd::Lf));
  NodeConfig.BbsType = "1";
  // The directories differ in letter case too, and the separators are backslashes, so each part of
  // the path has to be matched and not the file name alone.
  NodeConfig.DropFilePath = "bbs\\node1\\dorinfo1.def";
  EXPECT_EQ(RunUntilEnd(ReadDropFile), std::nullopt);
  EXPECT_EQ(Describe(CallerInfo), Describe(Caller("JOHN", "DOE", "2400", "", "")));
}

TEST_F(DropFileTest, AMissingFileIsReportedOnTheLocalScreenAndEndsTheProgram) {
  // The log line begins with this node.
  NodeText = "1";
  NodeConfig.BbsType = "1";
  NodeConfig.DropFilePath = "C:\\RA\\dorinfo1.def";
  EXPECT_EQ(RunUntilEnd(ReadDropFile), NodeCannotStartCode);
  // The screen shows the path as it was configured, with backslashes, while the log has it with
  // slashes and adds the system's reason.
  ExpectDropFileReport("Error #2 - C:\\RA\\dorinfo1.def invalid or missing.");
  // The program ended before any field was filled.
  EXPECT_EQ(Describe(CallerInfo), Describe(CallerInfoFields()));
  EXPECT_EQ(ReadWholeFile("tolvex.log"),
            "Node 1 could not start on 03-05-1994 at 14:05: the drop file C:/RA/dorinfo1.def "
            "cannot be read: No such file or directory\r\n");
  // The caller's line is not open: nothing went into the ANSI stream.
  EXPECT_EQ(SimConsoleBytes(), "");
}

TEST_F(DropFileTest, ADirectoryInPlaceOfTheFileIsReportedAsMissing) {
  // POSIX lets a directory be opened for reading and fails at the read, so a successful open does
  // not yet prove that there is a file.
  std::filesystem::create_directory(dir_.Path() / "chain.txt");
  NodeConfig.BbsType = "7";
  NodeConfig.DropFilePath = "chain.txt";
  EXPECT_EQ(RunUntilEnd(ReadDropFile), NodeCannotStartCode);
  ExpectDropFileReport("Error #2 - chain.txt invalid or missing.");
  // The log names the reason, which the screen's words do not.
  EXPECT_NE(ReadWholeFile("tolvex.log")
                .value_or("")
                .find("the drop file chain.txt cannot be "
                      "read: Is a directory\r\n"),
            std::string::npos);
}

TEST_F(DropFileTest, ALongPathGoesOnAtTheNextRowOfTheReport) {
  const std::string path = "C:\\BBS\\NODES\\NODE1\\DOORS\\KENO\\DROPFILE\\DORINFO.DEF";
  // The sum depends on this length: 11 characters before the path, 50 of path and 20 after it make
  // 81, one more than a row holds. A path of 49 would fit exactly and nothing would wrap.
  ASSERT_EQ(path.size(), 50u);
  NodeConfig.BbsType = "1";
  NodeConfig.DropFilePath = path;
  EXPECT_EQ(RunUntilEnd(ReadDropFile), NodeCannotStartCode);
  const std::string line = "Error #2 - " + path + " invalid or missing.";
  ExpectDropFileReport(line, 3);
  // Just the closing full stop is left for row 2, which moves the second sentence to row 3.
  EXPECT_EQ(RowText(2), line.substr(80));
}

TEST_F(DropFileTest, AnUnknownTypeOpensNothingAndShowsNothing) {
  // "11" begins with a known type's digit and still must not be taken for it.
  for (const char* type : {"9", "0", "", "11", "a"}) {
    NodeConfig.BbsType = type;
    // There is no such file, so an attempt to open it would show the report and end the program,
    // which the next check would notice.
    NodeConfig.DropFilePath = "missing.def";
    EXPECT_EQ(RunUntilEnd(ReadDropFile), std::nullopt) << type;
    EXPECT_EQ(Describe(CallerInfo), Describe(CallerInfoFields())) << type;
  }
  // Checked once after the loop, as tones from any of the types would still be recorded.
  EXPECT_TRUE(SimTones().empty());
  EXPECT_EQ(RowText(1), "");
}

}  // namespace
