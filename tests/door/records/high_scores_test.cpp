// The high-score screen as the caller pages through it, and the two bulletins as the BBS's
// callers get them, from player files and champion files of every kind.
#include "door/records/high_scores.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/caller/caller_input.h"
#include "door/caller/door_values.h"
#include "door/startup/node_config.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

constexpr std::uint8_t WhiteOnGrey = MakeAttribute(15, 7);
constexpr std::uint8_t WhiteOnBlue = MakeAttribute(15, 1);
constexpr std::uint8_t YellowOnBlue = MakeAttribute(14, 1);

// Scores fall by 1,000 per player, so the order in the file is also the order of rank: player 1
// has 19,000 and player 16 has 4,000. The day is i % 9 + 1, which keeps it to one digit after the
// "03-0": player 9 gets 03-01 and player 16 gets 03-08. Twenty or more players would bring scores
// of zero and below.
std::vector<RecordFields> Players(int count) {
  std::vector<RecordFields> players;
  for (int i = 1; i <= count; ++i)
    players.push_back({"PLAYER " + std::to_string(i), "03-0" + std::to_string(i % 9 + 1) + "-1994",
                       std::to_string(20000 - 1000 * i)});
  return players;
}

// The visible text of a row from a column to the last non-blank character.
std::string Trimmed(const ScreenModel& screen, int row, int column) {
  std::string text = screen.RowText(row, column);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string. The tests for empty rows rely on this.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Files reach the tests two ways, through dir_ and by bare relative names, so both must lead to
// the same folder. Tests that compare several runs call Restart between them; it does not touch
// the files already written.
class HighScoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Restart();
    // The folder is made as "Bulletins" while the configured paths say "bulletins\\", so the
    // bulletin tests also need the writer to accept a DOS separator and, where file names are
    // case-sensitive, to find a folder whose case differs.
    std::filesystem::create_directory("Bulletins");
  }

  // The simulation from its start, with the caller at the local console.
  static void Restart() {
    StartSimulation(1994, 3, 5, 14, 5, 0);
    SetCaller("CAROL", "C");
    // Counted in minutes from midnight: 14:05 is 845, and the limit is 905, an hour after the
    // simulated clock.
    EndMinute = 14 * 60 + 5 + 60;
    NodeConfig.AnsiBulletinPath = "bulletins\\TOLVEX.ANS";
    NodeConfig.AsciiBulletinPath = "bulletins\\TOLVEX.ASC";
  }

  void WriteChampion(std::string_view text) const { dir_.WriteFile("ruzazor.dat", text); }

  // A bulletin that cannot be read comes back as "(none)", so a comparison fails with readable
  // text instead of an exception.
  static std::string Bulletin(const char* name) {
    return ReadWholeFile(std::string("Bulletins/") + name).value_or("(none)");
  }

  ScratchDir dir_;
};

// A page holds fifteen players on rows 8 to 22, with player n of the first page on row 7 + n, and
// the prompt stands on row 23. Sixteen is the smallest count that needs a second page.
TEST_F(HighScoresTest, SixteenPlayersTakeTwoPages) {
  WritePlayerFile(Players(16));
  WriteChampion(ScratchDir::DosLines({"LAST CHAMP", "9,876,543"}));
  // Set beforehand so that the check after the run proves the screen itself cleared it.
  BoardShown = true;
  // No key has been typed, so the run stops with the first page complete and its prompt waiting.
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  EXPECT_FALSE(BoardShown);
  ScreenModel first = SimCallerScreen();
  EXPECT_EQ(first.RowText(3, 38, 71), "Last Month's Winner  -  High Score");
  EXPECT_EQ(first.Cell(38, 3).Attribute, MakeAttribute(1, 7));
  // A raised panel with the logo's blocks in bright blue on blue, the champion's field sunken.
  EXPECT_EQ(first.Cell(3, 2).Attribute, WhiteOnGrey);
  EXPECT_EQ(first.Cell(78, 2).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(first.Cell(6, 3).Character, 0xDB);
  EXPECT_EQ(first.Cell(6, 3).Attribute, MakeAttribute(9, 1));
  // The sunken field has the panel's edges the other way round: dark on the left at column 37 and
  // white on the right at column 75, where the raised panel is white at column 3 and dark at
  // column 78.
  EXPECT_EQ(first.Cell(37, 5).Attribute, MakeAttribute(0, 7));
  EXPECT_EQ(first.Cell(75, 5).Attribute, WhiteOnGrey);
  EXPECT_EQ(first.RowText(5, 39, 48), "LAST CHAMP");
  EXPECT_EQ(first.RowText(5, 62, 70), "9,876,543");
  EXPECT_EQ(first.Cell(39, 5).Attribute, WhiteOnGrey);
  EXPECT_EQ(first.RowText(7, 10, 13), "Name");
  EXPECT_EQ(first.RowText(7, 35, 45), "Last Played");
  EXPECT_EQ(first.RowText(7, 64, 68), "Score");
  // The rank ends in column 4, the name starts in column 6, the date in column 36, and the score
  // ends in column 71.
  EXPECT_EQ(first.RowText(8, 1, 71),
            "   1 PLAYER 1                      03-02-1994                    19,000");
  EXPECT_EQ(first.Cell(4, 8).Attribute, MakeAttribute(12, 0));
  EXPECT_EQ(first.Cell(6, 8).Attribute, MakeAttribute(14, 0));
  EXPECT_EQ(first.Cell(36, 8).Attribute, MakeAttribute(9, 0));
  EXPECT_EQ(first.Cell(71, 8).Attribute, MakeAttribute(15, 0));
  EXPECT_EQ(first.RowText(16, 1, 15), "   9 PLAYER 9  ");
  EXPECT_EQ(first.RowText(17, 1, 15), "  10 PLAYER 10 ");
  EXPECT_EQ(Trimmed(first, 22, 1).substr(0, 15), "  15 PLAYER 15 ");
  EXPECT_EQ(first.RowText(23, 3, 77),
            std::string(25, ' ') + "(C)ontinue  or  (A)bort" + std::string(27, ' '));
  EXPECT_EQ(first.Cell(3, 23).Attribute, YellowOnBlue);
  EXPECT_EQ(first.Cell(77, 23).Attribute, YellowOnBlue);

  Restart();
  // The "x" is no choice and must be passed over; the "C" after it then turns the page.
  TypeKeys("xC");
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel second = SimCallerScreen();
  EXPECT_EQ(Trimmed(second, 8, 1),
            "  16 PLAYER 16                     03-08-1994                     4,000");
  // The first page filled these rows earlier in the same run, so they are blank only if turning
  // the page clears the old list.
  for (int row = 9; row <= 22; ++row) EXPECT_EQ(Trimmed(second, row, 1), "") << row;
  EXPECT_EQ(second.RowText(23, 28, 50), "(C)ontinue  or  (A)bort");

  // "C" on the last page returns.
  Restart();
  TypeKeys("CC");
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  // An empty queue shows that the second page asked for a key of its own; had the screen ended
  // after one "C", the other would still be pending.
  EXPECT_EQ(PendingKeyCount(), 0u);
}

TEST_F(HighScoresTest, AbortOnTheFirstPageReturnsAtOnce) {
  WritePlayerFile(Players(16));
  TypeKeys("aC");
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  // The lower-case "a" is accepted, and the "C" left in the queue shows that nothing more was read
  // after it.
  EXPECT_EQ(PendingKeyCount(), 1u);
}

TEST_F(HighScoresTest, ScoresAreSeparatedAndEndInColumnSeventyOne) {
  // The rows appear in the order given here, not by score: -2,500 stands above 0 and 42. The
  // longest score, 1,000,000,000, is 13 characters and fills columns 59 to 71.
  WritePlayerFile({{"BIG", "03-01-1994", "1000000000"},
                   {"LOW", "03-01-1994", "-2500"},
                   {"ODD", "03-01-1994", "12x"},
                   {"WIDE", "03-01-1994", "+0042"}});
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel screen = SimCallerScreen();
  EXPECT_EQ(screen.RowText(8, 59, 72), "1,000,000,000 ");
  EXPECT_EQ(screen.RowText(9, 66, 72), "-2,500 ");
  // A score that is no number counts, and shows, as what the number rule makes of it.
  EXPECT_EQ(screen.RowText(10, 68, 72), "   0 ");
  EXPECT_EQ(screen.RowText(11, 68, 72), "  42 ");
}

TEST_F(HighScoresTest, ChampionFilesOfEveryShape) {
  // A File of nullopt means that there is no file, while an empty string is a file with nothing in
  // it; both show the default champion. Once a name line exists the defaults no longer apply, even
  // if the score line is absent.
  struct Case {
    const char* Name;
    std::optional<std::string> File;
    const char* ShownName;
    const char* ShownScore;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "The Champion", "1,000,000"},
      {"empty", "", "The Champion", "1,000,000"},
      {"one line", "ALICE A\r\n", "ALICE A", ""},
      {"no line end", "ALICE A\r\n5,000", "ALICE A", "5,000"},
      {"long lines", std::string(60, 'N') + "\r\n" + std::string(40, '9') + "\r\n",
       "NNNNNNNNNNNNNNNNNNNN", "9999999999999"},  // the score is written over the name's end
      {"escapes", "\x1b[2JEVIL\r\n\x1b[31m5\r\n", "?[2JEVIL", "?[31m5"},
  };
  WritePlayerFile(Players(1));
  for (const Case& c : cases) {
    Restart();
    // Restart leaves files alone, so the previous case's champion must be removed here.
    std::filesystem::remove("ruzazor.dat");
    if (c.File) WriteChampion(*c.File);
    EXPECT_TRUE(RunUntilIdle(ShowHighScores)) << c.Name;
    ScreenModel screen = SimCallerScreen();
    std::string name = c.ShownName;
    // RowText takes an inclusive last column, hence 38 plus the length: "ALICE A" is seven
    // characters and fills columns 39 to 45.
    EXPECT_EQ(screen.RowText(5, 39, 38 + static_cast<int>(name.size())), name) << c.Name;
    // The score starts in column 62 and the field's edge is in column 75, which leaves 13 columns;
    // forty nines are therefore cut to thirteen.
    EXPECT_EQ(Trimmed(screen, 5, 62).substr(0, std::string(c.ShownScore).size()), c.ShownScore)
        << c.Name;
    // Nothing in the file moved the picture: the champion's field still ends in column 75.
    EXPECT_EQ(screen.Cell(75, 5).Character, 0xB3) << c.Name;
    EXPECT_EQ(screen.Cell(1, 1).Attribute, MakeAttribute(7, 0)) << c.Name;
  }
}

TEST_F(HighScoresTest, NamesThatHoldControlsAreShownHarmlessly) {
  // The controls sit in a name and in a date, since both come from the player file. The clear, the
  // cursor move and the bell would each leave a trace: a lost heading, text out of place or a bell
  // count.
  WritePlayerFile(
      {{"EVIL\x1b[2J\x1b[1;1H\a", "03-01-1994", "100"}, {"NEXT ONE", "03-01\r\n\x1b[K", "50"}});
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel screen = SimCallerScreen();
  EXPECT_EQ(screen.BellCount(), 0);
  // Each control becomes one "?" and the rest of its sequence stays as plain text. The fourteen
  // characters compared stop just before the place of the bell.
  EXPECT_EQ(Trimmed(screen, 8, 6).substr(0, 14), "EVIL?[2J?[1;1H");
  EXPECT_EQ(screen.RowText(9, 6, 13), "NEXT ONE");
  // The carriage return, the line feed and the escape each take one column, so this date fills
  // exactly the ten columns of an ordinary one.
  EXPECT_EQ(screen.RowText(9, 36, 45), "03-01???[K");
  EXPECT_EQ(screen.RowText(3, 38, 56), "Last Month's Winner");
}

TEST_F(HighScoresTest, NoPlayerFileShowsTheChampionWithoutAPrompt) {
  std::filesystem::remove("tolvex.dat");
  std::filesystem::remove("ruzazor.dat");
  // No key is typed, so reaching the end shows that the screen did not stop to ask for one.
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  ScreenModel screen = SimCallerScreen();
  EXPECT_EQ(screen.RowText(5, 39, 50), "The Champion");
  EXPECT_EQ(Trimmed(screen, 23, 1), "");
}

// The plain-text bulletin, line by line, as the BBS shows it.
TEST_F(HighScoresTest, ThePlainBulletinIsTheStandingsInBoxCharacters) {
  WritePlayerFile({{"ALICE A", "03-04-1994", "1234567"}, {"BOB \x1b[5m", "03-05-1994", "-2500"}});
  WriteChampion(ScratchDir::DosLines({"LAST CHAMP", "5,000"}));
  WriteBulletins();
  // The whole file is compared, byte for byte. It differs from the screen in more than colour: the
  // heading has a backtick in "Month`s", and the list has no rank numbers.
  std::string expected = ScratchDir::DosLines({
      "┌──────────────────────────────────────────────────────────────────────────┐"_cp437,
      "│  █████ █▀▀█ █   █   █ █▀▀ █ █    Last Month`s Winner  -  High Score      │"_cp437,
      "│    █   █  █ █    █ █  █▀  ▀█▀   ┌─────────────────────────────────────┐  │"_cp437,
      "│    ▀   ▀▀▀▀ ▀▀▀   ▀   ▀▀▀ ▀ ▀   │  LAST CHAMP - 5,000                 │  │"_cp437,
      "│                                 └─────────────────────────────────────┘  │"_cp437,
      "└───── Name ─────────────────── Last Played ──────────────── Score ────────┘"_cp437,
      "   ALICE A                      03-04-1994                 1,234,567",
      "   BOB ?[5m                     03-05-1994                    -2,500",
  });
  EXPECT_EQ(Bulletin("TOLVEX.ASC"), expected);

  // A champion text of 32 characters or more gets no blanks, and the line grows.
  WriteChampion(ScratchDir::DosLines({std::string(25, 'N'), "1,234,567"}));
  WriteBulletins();
  std::vector<std::string> lines = SplitTextLines(Bulletin("TOLVEX.ASC"));
  ASSERT_GE(lines.size(), 4u);
  // In CP437 each box character is one byte, so offset 37 is where the champion text starts. Text
  // and blanks normally fill 35 columns; here 25 + 3 + 9 makes 37, which pushes the closing edges
  // two columns to the right.
  EXPECT_EQ(lines[3].substr(37), std::string(25, 'N') + " - 1,234,567" + std::string("│  │"_cp437));
}

TEST_F(HighScoresTest, TheBulletinsListTheFirstFifteenOnly) {
  WritePlayerFile(Players(16));
  WriteBulletins();
  std::vector<std::string> lines = SplitTextLines(Bulletin("TOLVEX.ASC"));
  ASSERT_EQ(lines.size(), 6u + 15u);
  EXPECT_EQ(lines.back(), "   PLAYER 15                    03-07-1994                     5,000");
  EXPECT_EQ(Bulletin("TOLVEX.ANS").find("PLAYER 16"), std::string::npos);
  // Finding player 15 shows that names can be searched for as plain text among the colour codes,
  // so the absence of player 16 means something.
  EXPECT_NE(Bulletin("TOLVEX.ANS").find("PLAYER 15"), std::string::npos);
}

// The ANSI bulletin draws what the caller sees on the high-score screen's first page, with
// the title line in place of the prompt.
TEST_F(HighScoresTest, TheAnsiBulletinDrawsTheFirstPage) {
  WritePlayerFile(Players(16));
  WriteChampion(ScratchDir::DosLines({"LAST CHAMP", "9,876,543"}));
  // The bulletin and the screen are made from the same two files, so they can be compared cell by
  // cell once the bulletin has been fed to a screen model of its own.
  WriteBulletins();
  std::string ansi = Bulletin("TOLVEX.ANS");
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel screen = SimCallerScreen();
  ScreenModel bulletin;
  bulletin.Feed(ansi);
  for (int row = 1; row <= 22; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column)
      ASSERT_EQ(bulletin.Cell(column, row), screen.Cell(column, row)) << row << ";" << column;
  }
  // The pieces add up to 74 characters, columns 3 to 76. That is one column less than the prompt's
  // bar, which is why column 77 must still have the default colours.
  EXPECT_EQ(bulletin.RowText(23, 3, 76), std::string(10, ' ') + "Tolvex Top 15 Scores" +
                                             std::string(7, ' ') + "-" + std::string(10, ' ') +
                                             "from \"Merrimax\"" + std::string(11, ' '));
  EXPECT_EQ(bulletin.Cell(3, 23).Attribute, WhiteOnBlue);
  EXPECT_EQ(bulletin.Cell(76, 23).Attribute, WhiteOnBlue);
  EXPECT_EQ(bulletin.Cell(77, 23).Attribute, MakeAttribute(7, 0));
  // Each header chunk and each list row ends its line; the title line does not.
  std::size_t lineEnds = 0;
  for (std::size_t at = ansi.find("\r\n"); at != std::string::npos; at = ansi.find("\r\n", at + 2))
    ++lineEnds;
  EXPECT_EQ(lineEnds, HighScoreHeader.size() + 15);
  EXPECT_TRUE(ansi.ends_with("from \"Merrimax\"" + std::string(11, ' ') + "\x1b[0m"));
}

// One-word names, whether written alone or, by older stores, with a blank before them, start
// where two-word names do on the high-score screen and in both bulletins.
TEST_F(HighScoresTest, OneWordNamesStandInTheNameColumnWithTwoWordNames) {
  const std::vector<std::pair<std::string, std::string>> shown = {
      {"ALICE A", "5,000"}, {"Countess", "3,000"}, {"Marquis", "1,000"}};
  // Only the stored "Countess" has the leading blank; the expected names above have none, so the
  // blank must be dropped before display.
  WritePlayerFile({{"ALICE A", "03-04-1994", "5000"},
                   {" Countess", "03-04-1994", "3000"},
                   {"Marquis", "03-04-1994", "1000"}});
  WriteBulletins();
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel screen = SimCallerScreen();
  ScreenModel ansi;
  ansi.Feed(Bulletin("TOLVEX.ANS"));
  std::vector<std::string> plain = SplitTextLines(Bulletin("TOLVEX.ASC"));
  ASSERT_EQ(plain.size(), 6u + shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const auto& [name, score] = shown[k];
    int row = 8 + static_cast<int>(k);
    for (const ScreenModel* page : {&screen, &ansi}) {
      // Column 5 is the gap after the rank, and the name is padded to 29 columns from column 6:
      // "Countess" is followed by 21 blanks.
      EXPECT_EQ(page->RowText(row, 5, 34), " " + name + std::string(29 - name.size(), ' ')) << name;
      EXPECT_EQ(page->Cell(6, row).Attribute, MakeAttribute(14, 0)) << name;
      EXPECT_EQ(page->RowText(row, 36, 45), "03-04-1994") << name;
    }
    // The plain row has three blanks, the name padded to 29, the date, and the score set to the
    // right in 26 columns, so "5,000" has 21 blanks before it.
    EXPECT_EQ(plain[6 + k], "   " + name + std::string(29 - name.size(), ' ') + "03-04-1994" +
                                std::string(26 - score.size(), ' ') + score);
  }
}

TEST_F(HighScoresTest, WithoutAPlayerFileTheBulletinsHaveNoList) {
  std::filesystem::remove("tolvex.dat");
  std::filesystem::remove("ruzazor.dat");
  WriteBulletins();
  std::vector<std::string> lines = SplitTextLines(Bulletin("TOLVEX.ASC"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].substr(37, 35), "The Champion - 1,000,000           ");
  std::string ansi = Bulletin("TOLVEX.ANS");
  EXPECT_EQ(ansi.find("Top 15"), std::string::npos);
  // The ANSI bulletin stops right after the champion's score at row 5, column 62; neither a list
  // nor the title line follows.
  EXPECT_TRUE(ansi.ends_with("\x1b[1;37;47m\x1b[5;62H1,000,000"));
}

}  // namespace

TEST_F(HighScoresTest, ABoardInALeagueOffersTheLeaguesPage) {
  WritePlayerFile(Players(3));
  TypeKeys("A");
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  // The bytes of a run without a league are kept as the reference. The later run must type the
  // same key, or the two streams could not be compared.
  const std::string alone = SimConsoleBytes();
  // Settings of another kind, with no [league] section, change no byte.
  dir_.WriteFile("tolvex.ini", "html = standings.html\n[web]\nboard = 2\n");
  Restart();
  TypeKeys("A");
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  EXPECT_EQ(SimConsoleBytes(), alone);

  dir_.WriteFile("tolvex.ini",
                 "[league]\nboard = 2\nleague = 9\nfilebox = boxes\ninbound = inbound\n");
  Restart();
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  // The longer prompt is 33 characters, and 20 + 33 + 22 fills the same 75 columns as the prompt
  // without a league.
  EXPECT_EQ(SimCallerScreen().RowText(23, 3, 77),
            std::string(20, ' ') + "(C)ontinue  (L)eague  or  (A)bort" + std::string(22, ' '));
  Restart();
  TypeKeys("L");
  EXPECT_TRUE(RunUntilIdle(ShowHighScores));
  ScreenModel league = SimCallerScreen();
  EXPECT_EQ(league.RowText(2, 5, 22), "League 9 standings");
  EXPECT_EQ(league.RowText(5, 5, 40), "No board has sent its standings yet.");
  Restart();
  TypeKeys("LA");
  // "A" on the league's page ends the whole high-score screen; if it only led back to the first
  // page, the run would still be waiting for a key.
  EXPECT_EQ(RunUntilEnd(ShowHighScores), std::nullopt);
  EXPECT_EQ(PendingKeyCount(), 0u);
}
