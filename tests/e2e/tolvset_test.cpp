// The set-up program as the sysop meets it: the real tolvset answered in a terminal, fed by a
// script from a pipe, run for nine nodes by one shell script, and the door started on every
// file it wrote, finding the drop file of each BBS type.
#include <signal.h>

#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_checks.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string Tolvset = TOLVSET_BINARY;

std::string Lines(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

std::string DosFile(const std::vector<std::string>& lines) {
  return Lines(lines, "\r\n");
}

// A byte record: blanks everywhere, the texts given at their 1-based positions.
std::string Record(std::size_t size,
                   std::initializer_list<std::pair<std::size_t, std::string>> at) {
  std::string record(size, ' ');
  for (const auto& [position, text] : at) record.replace(position - 1, text.size(), text);
  return record;
}

// Lines numbered from 1 as the layouts count them; lines not given are empty.
std::string NumberedLines(std::size_t count,
                          std::initializer_list<std::pair<std::size_t, std::string>> at) {
  std::vector<std::string> lines(count);
  for (const auto& [number, text] : at) lines[number - 1] = text;
  return DosFile(lines);
}

struct BbsCase {
  std::string Type;
  std::string DropFile;
  std::string Content;  // JANE DOE at the local console, with ANSI
};

const BbsCase BbsCases[] = {
    {"1", "dorinfo1.def",
     NumberedLines(12, {{5, "0 BAUD,N,8,1"}, {7, "JANE"}, {8, "DOE"}, {10, "1"}, {12, "60"}})},
    {"2", "PCBoard.sys", Record(128, {{11, "Loca"}, {15, "JANE DOE"}, {57, "-1"}})},
    {"3", "pcboard.sys", Record(256, {{12, "1"}, {19, "Local"}, {85, "JANE DOE"}})},
    {"4", "Callinfo.bbs",
     NumberedLines(30, {{1, "JANE DOE"}, {2, "0"}, {5, "60"}, {6, "1"}, {28, "LOCAL"}})},
    {"5", "sfdoors.dat", NumberedLines(10, {{2, "JANE DOE"}, {5, "0"}, {7, "60"}, {10, "TRUE"}})},
    {"6", "door.sys",
     NumberedLines(20, {{1, "COM0:"}, {2, "0"}, {10, "JANE DOE"}, {19, "60"}, {20, "GR"}})},
    {"7", "chain.txt",
     NumberedLines(20, {{2, "JANE DOE"}, {14, "1"}, {15, "0"}, {16, "3600"}, {20, "0"}})},
    {"8", "door32.sys",
     NumberedLines(11, {{1, "0"}, {2, "0"}, {3, "0"}, {6, "JANE DOE"}, {9, "60"}, {10, "1"}})},
};

class SetUpProgram : public testing::Test {
 protected:
  PtySession& Start(int rows = 25) {
    session_.emplace(Tolvset, std::vector<std::string>{}, directory_.Path(), rows);
    return *session_;
  }

  const TerminalReader& Shown() const { return session_->Terminal(); }

  // Waits for a text and fails the test, with the screen, when it does not come.
  void Expect(std::string_view cp437Text) {
    ASSERT_TRUE(session_->WaitForText(cp437Text)) << cp437Text << "\n"
                                                  << Shown().Dump() << session_->ErrorOutput();
  }

  // The program's end: its exit code and the terminal put back as it was found.
  void ExpectEnd(int code) {
    std::optional<ProgramEnd> end = session_->WaitForEnd();
    ASSERT_TRUE(end) << "tolvset did not end\n" << Shown().Dump();
    EXPECT_TRUE(end->Exited) << "killed by signal " << end->Signal;
    EXPECT_EQ(end->Code, code) << session_->ErrorOutput() << Shown().Dump();
    EXPECT_TRUE(SameSettings(session_->Settings(), session_->SettingsBefore()))
        << "the terminal's settings were not restored";
    ASSERT_FALSE(Shown().ColourSequences().empty());
    EXPECT_EQ(Shown().ColourSequences().back(), "0");
  }

  std::optional<std::string> File(const std::string& name) const {
    return ReadWholeFile((directory_.Path() / name).string());
  }

  ScratchDir directory_;
  std::optional<PtySession> session_;
};

TEST_F(SetUpProgram, TheSysopAnswersTheFormInATerminal) {
  PtySession& form = Start();
  Expect("Select your BBS userfile type from the list below: ");
  EXPECT_TRUE(ShowsTextIn(Shown().Screen(), 22, 4, "Tolvex Configuration File Utility.",
                          MakeAttribute(15, 7)));
  EXPECT_TRUE(ShowsTextIn(Shown().Screen(), 12, 12,
                          "Select your BBS userfile type from the list below: ▒"_cp437,
                          MakeAttribute(15, 7)));
  // An arrow key and a Home key are no part of the answer.
  form.Send("1\x1b[A\x1b[H\r");
  Expect("Enter node number this config file will be used for: ");
  form.Send("2\r");
  Expect("Enter path to userfile: ");
  form.Send("/bbs/node1x");
  Expect("/bbs/node1x");
  EXPECT_TRUE(ShowsTextIn(Shown().Screen(), 36, 12, "/bbs/node1x", MakeAttribute(0, 7)));
  // The terminal's Backspace is DEL.
  form.Send("\x7f\r");
  Expect("Please Enter the ComPort you are using [COM1-COM4]: ");
  form.Send("2\r");
  Expect("If you lock your ComPort enter locked rate here: ");
  form.Send("\r");
  Expect("  ANSI Bulletin:  ");
  form.Send("\r\r");
  Expect("tolvex2.cfg Written Successfully");
  EXPECT_TRUE(ShowsTextIn(Shown().Screen(), 25, 16, "tolvex2.cfg Written Successfully",
                          MakeAttribute(1, 7)));
  Expect("Thanks for Playing Tolvex");
  ExpectEnd(0);
  EXPECT_EQ(File("tolvex2.cfg"),
            DosFile({"COM2", "NO", "1 /bbs/node1\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}));
}

TEST_F(SetUpProgram, CtrlCInTheTerminalEndsItWithoutAFile) {
  PtySession& form = Start();
  Expect("Select your BBS userfile type from the list below: ");
  form.Send("1\r");
  Expect("Enter node number this config file will be used for: ");
  form.Send("2\x03");
  Expect("Tolvset ended before the last answer: nothing was written.");
  ExpectEnd(1);
  EXPECT_FALSE(std::filesystem::exists(directory_.Path() / "tolvex2.cfg"));
}

// A terminal that keeps its 24 rows (as tmux does) shows every closing line of the program: the
// screen's 25th row is one it never shows.
TEST_F(SetUpProgram, OnATerminalThatKeeps24RowsTheClosingLinesAreSeen) {
  PtySession& form = Start(24);
  Expect("Select your BBS userfile type from the list below: ");
  form.Send("1\r2\r/bbs/node1\r2\r\r\r\r");
  Expect("Thanks for Playing Tolvex");
  ExpectEnd(0);
  // Handed back, the terminal scrolled one row for the shell, below the closing line.
  EXPECT_TRUE(Shown().ShowsAt(1, 23, "Thanks for Playing Tolvex")) << Shown().Dump();
  EXPECT_EQ(Shown().Screen().CursorRow(), 24);

  Start(24);
  Expect("Select your BBS userfile type from the list below: ");
  session_->Send("1\x03");
  Expect("Tolvset ended before the last answer: nothing was written.");
  ExpectEnd(1);

  const std::filesystem::path node = directory_.Path() / "node";
  std::filesystem::create_directory(node);
  session_.emplace(Tolvset, std::vector<std::string>{}, node, 24);
  Expect("Select your BBS userfile type from the list below: ");
  session_->Send("1\r2\rC:\\RA\r2\r\r\r");
  ASSERT_TRUE(session_->WaitUntil([](const TerminalReader& shown) {
    return shown.Screen().CursorColumn() == 30 && shown.Screen().CursorRow() == 16;
  })) << Shown().Dump();
  std::filesystem::remove_all(node);
  session_->Send("\r");
  Expect("File error 2 (No such file or directory): tolvex2.cfg");
  ExpectEnd(ENOENT);
}

TEST_F(SetUpProgram, AScriptWithAByteOrderMarkWritesTypeEight) {
  DetachedRun run =
      RunWithScript(Tolvset, {}, directory_.Path(),
                    "\xEF\xBB\xBF" + Lines({"8", "3", "/bbs/node3", "1", "", "", ""}, "\r\n"));
  ASSERT_TRUE(run.End);
  EXPECT_EQ(run.End->Code, 0) << run.Output;
  EXPECT_EQ(File("tolvex3.cfg"),
            DosFile({"COM1", "NO", "8 /bbs/node3\\door32.sys", "DaDave.ans", "DaDave.asc"}));
}

TEST_F(SetUpProgram, ADirectoryThatCannotBeWrittenEndsWithTheErrorNumber) {
  const std::filesystem::path node = directory_.Path() / "node";
  std::filesystem::create_directory(node);
  session_.emplace(Tolvset, std::vector<std::string>{}, node);
  PtySession& form = *session_;
  Expect("Select your BBS userfile type from the list below: ");
  form.Send("1\r2\rC:\\RA\r2\r\r\r");
  Expect("ASCII Bulletin: ");
  ASSERT_TRUE(form.WaitUntil([](const TerminalReader& shown) {
    return shown.Screen().CursorColumn() == 30 && shown.Screen().CursorRow() == 16;
  })) << Shown().Dump();
  std::filesystem::remove_all(node);
  form.Send("\r");
  Expect("File error 2 (No such file or directory): tolvex2.cfg");
  ExpectEnd(ENOENT);
}

// A node's configuration written again keeps the mode the sysop gave it, also under a
// restrictive umask (as root's often is), so the BBS's user can still read it; one that the
// sysop made read-only is not replaced, and the screen says so.
TEST_F(SetUpProgram, ARewrittenConfigurationKeepsItsModeAndAReadOnlyOneIsRefused) {
  struct Case {
    mode_t Mode;
    int Code;
  };
  const Case cases[] = {{0644, 0}, {0444, EACCES}, {0604, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    const std::filesystem::path config = directory_.Path() / "tolvex2.cfg";
    std::filesystem::remove(config);
    directory_.WriteFile("tolvex2.cfg", "old\r\n");
    ASSERT_EQ(chmod(config.c_str(), c.Mode), 0);
    mode_t before = umask(077);
    PtySession& form = Start();
    umask(before);
    Expect("Select your BBS userfile type from the list below: ");
    form.Send("1\r2\rC:\\RA\r2\r\r\r\r");
    if (c.Code == 0) {
      Expect("tolvex2.cfg Written Successfully");
    } else {
      Expect("File error 13 (Permission denied): tolvex2.cfg");
    }
    ExpectEnd(c.Code);
    struct stat status {};
    ASSERT_EQ(stat(config.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.Mode);
    EXPECT_EQ(File("tolvex2.cfg") == "old\r\n", c.Code != 0);
    session_.reset();
  }
}

TEST_F(SetUpProgram, AScriptFromAPipeGetsAPlainTranscript) {
  DetachedRun run = RunWithScript(
      Tolvset, {}, directory_.Path(),
      Lines({"1", "2", "/bbs/node1", "2", "", "/bbs/b/tolvex.ans", "/bbs/b/tolvex.asc"}, "\r\n"));
  ASSERT_TRUE(run.End);
  EXPECT_TRUE(run.End->Exited);
  EXPECT_EQ(run.End->Code, 0) << run.Output;
  EXPECT_EQ(run.Output,
            "Select your BBS userfile type from the list below: 1\n"
            "Enter node number this config file will be used for: 2\n"
            "Enter path to userfile: /bbs/node1\n"
            "Please Enter the ComPort you are using [COM1-COM4]: 2\n"
            "If you lock your ComPort enter locked rate here: \n"
            "ANSI Bulletin:  /bbs/b/tolvex.ans\n"
            "ASCII Bulletin: /bbs/b/tolvex.asc\n"
            "tolvex2.cfg Written Successfully\n");
  EXPECT_EQ(File("tolvex2.cfg"), DosFile({"COM2", "NO", "1 /bbs/node1\\dorinfo1.def",
                                          "/bbs/b/tolvex.ans", "/bbs/b/tolvex.asc"}));
}

TEST_F(SetUpProgram, AScriptThatEndsEarlyWritesNothingAndFails) {
  DetachedRun run =
      RunWithScript(Tolvset, {}, directory_.Path(), Lines({"1", "2", "C:\\RA"}, "\n"));
  ASSERT_TRUE(run.End);
  EXPECT_TRUE(run.End->Exited);
  EXPECT_EQ(run.End->Code, 1);
  EXPECT_TRUE(run.Output.ends_with("Tolvset ended before the last answer: nothing was written.\n"))
      << run.Output;
  EXPECT_TRUE(std::filesystem::is_empty(directory_.Path()));
}

// Linux paths are long: a drop-file directory and two bulletin paths of well over 50 characters
// each, one with a letter beyond ASCII, go through tolvset into the file, and a visit finds the
// drop file and writes both bulletins where they were named.
TEST_F(SetUpProgram, LongPathsAreKeptWholeFromTolvsetToTheVisit) {
  const std::string base = directory_.Path().string();
  const std::string folder = "/srv/bbs/nodes/node-one/drop-files-written-by-the-board-software";
  const std::string ansi = base + "/srv/bbs/text/bulletins/high-scores-of-the-month-in-colour.ans";
  const std::string ascii = base + "/srv/bbs/text/bulletins/r\xC3\xA9sultats-du-mois-en-texte.asc";
  ASSERT_GT((base + folder).size(), 62u);
  ASSERT_GT(ansi.size(), 62u);
  std::filesystem::create_directories(base + "/srv/bbs/text/bulletins");
  directory_.WriteFile(folder.substr(1) + "/dorinfo1.def", BbsCases[0].Content);
  DetachedRun run = RunWithScript(Tolvset, {}, directory_.Path(),
                                  Lines({"1", "1", base + folder, "1", "", ansi, ascii}, "\n"));
  ASSERT_TRUE(run.End);
  ASSERT_EQ(run.End->Code, 0) << run.Output;
  EXPECT_EQ(File("tolvex1.cfg"),
            DosFile({"COM1", "NO", "1 " + base + folder + "\\dorinfo1.def", ansi, ascii}));

  PtySession door(Door, {"1"}, directory_.Path());
  ASSERT_TRUE(door.WaitForText("JANE DOE")) << door.Terminal().Dump() << door.ErrorOutput();
  door.Send("qn");
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, 0) << door.Terminal().Dump();
  EXPECT_TRUE(std::filesystem::exists(ansi)) << ansi;
  EXPECT_TRUE(std::filesystem::exists(ascii)) << ascii;
  // Nothing went to a path cut short.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base + "/srv/bbs/text/bulletins"),
                          std::filesystem::directory_iterator()),
            2);
}

// Each run takes its own seven lines and leaves the rest of the input to the next one.
TEST_F(SetUpProgram, RunsInTurnShareOneInput) {
  std::string answers = Lines({"1", "1", "C:\\RA", "1", "", "", ""}, "\n") +
                        Lines({"7", "2", "C:\\WWIV", "2", "", "", ""}, "\n");
  DetachedRun run =
      RunWithScript("/bin/sh", {"-c", "\"$0\" && \"$0\"", Tolvset}, directory_.Path(), answers);
  ASSERT_TRUE(run.End);
  EXPECT_EQ(run.End->Code, 0) << run.Output;
  EXPECT_EQ(File("tolvex1.cfg"),
            DosFile({"COM1", "NO", "1 C:\\RA\\dorinfo1.def", "DaDave.ans", "DaDave.asc"}));
  EXPECT_EQ(File("tolvex2.cfg"),
            DosFile({"COM2", "NO", "7 C:\\WWIV\\chain.txt", "DaDave.ans", "DaDave.asc"}));
}

// The nine-node script of the README, with the BBS below the test's directory.
TEST_F(SetUpProgram, NineNodesAreSetUpByTheScriptAndEachStarts) {
  const std::string bbs = directory_.Path().string();
  const std::string script =
      "for node in 1 2 3 4 5 6 7 8 9; do\n"
      "  \"$0\" <<EOF || exit\n"
      "1\n"
      "$node\n" +
      bbs + "/bbs/node$node\n" +
      "1\n"
      "\n" +
      bbs + "/bulletins/tolvex.ans\n" + bbs + "/bulletins/tolvex.asc\n" +
      "EOF\n"
      "done\n";
  for (int node = 1; node <= 9; ++node)
    directory_.WriteFile("bbs/node" + std::to_string(node) + "/dorinfo1.def", BbsCases[0].Content);
  DetachedRun run = RunWithoutTerminal("/bin/sh", {"-c", script, Tolvset}, directory_.Path());
  ASSERT_TRUE(run.End);
  EXPECT_EQ(run.End->Code, 0) << run.Output;
  for (int node = 1; node <= 9; ++node) {
    std::string n = std::to_string(node);
    EXPECT_EQ(File("tolvex" + n + ".cfg"),
              DosFile({"COM1", "NO", "1 " + bbs + "/bbs/node" + n + "\\dorinfo1.def",
                       bbs + "/bulletins/tolvex.ans", bbs + "/bulletins/tolvex.asc"}));
    PtySession door(Door, {n}, directory_.Path());
    EXPECT_TRUE(door.WaitForText("JANE DOE")) << "node " << n << "\n" << door.Terminal().Dump();
    door.SendSignal(SIGTERM);
    EXPECT_TRUE(door.WaitForEnd());
  }
}

struct RoundTrip {
  const BbsCase* Bbs;
  bool TrailingSlash;
};

class DoorReadsWhatTolvsetWrote : public SetUpProgram,
                                  public testing::WithParamInterface<RoundTrip> {};

TEST_P(DoorReadsWhatTolvsetWrote, AndFindsTheDropFile) {
  const BbsCase& bbs = *GetParam().Bbs;
  directory_.WriteFile("bbs/node1/" + bbs.DropFile, bbs.Content);
  const std::string folder = directory_.Path().string() + "/bbs/node1";
  const std::string typed = folder + (GetParam().TrailingSlash ? "/" : "");
  DetachedRun run = RunWithScript(Tolvset, {}, directory_.Path(),
                                  Lines({bbs.Type, "1", typed, "1", "", "", ""}, "\n"));
  ASSERT_TRUE(run.End);
  ASSERT_EQ(run.End->Code, 0) << run.Output;
  const std::string separator = GetParam().TrailingSlash ? "/" : "\\";
  EXPECT_EQ(File("tolvex1.cfg"),
            DosFile({"COM1", "NO", bbs.Type + " " + folder + separator + bbs.DropFile, "DaDave.ans",
                     "DaDave.asc"}));

  PtySession door(Door, {"1"}, directory_.Path());
  // The caller's name on the status bar comes from the drop file.
  EXPECT_TRUE(door.WaitForText("JANE DOE")) << door.Terminal().Dump() << door.ErrorOutput();
  door.SendSignal(SIGTERM);
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code, 128 + SIGTERM);
}

std::vector<RoundTrip> RoundTrips() {
  std::vector<RoundTrip> trips;
  for (const BbsCase& bbs : BbsCases) {
    trips.push_back({&bbs, false});
    trips.push_back({&bbs, true});
  }
  return trips;
}

INSTANTIATE_TEST_SUITE_P(EveryBbsType, DoorReadsWhatTolvsetWrote, testing::ValuesIn(RoundTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& trip) {
                           return "Type" + trip.param.Bbs->Type +
                                  (trip.param.TrailingSlash ? "TypedWithASlash" : "");
                         });

}  // namespace
