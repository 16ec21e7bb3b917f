// The player file on real files: admission, the store in standings order, the month roll-over
// with its champion, and player files that another program or a disk fault left behind.
#include "door/records/player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/board/game_state.h"
#include "door/caller/door_values.h"
#include "door/caller/time_limit.h"
#include "door/startup/drop_file.h"
#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/text/text_lines.h"
#include "tests/support/line_pty.h"
#include "tests/support/lock_holder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seam_faults.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

const std::string Unplayed(31, 'O');

// Day marks with the given days (1-based) played.
std::string PlayedOn(std::initializer_list<int> days) {
  std::string marks = Unplayed;
  for (int day : days) marks[static_cast<std::size_t>(day - 1)] = 'X';
  return marks;
}

class PlayerFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Visit(1994, 3, 5, "CAROL", "C"); }

  // A new visit on a day: the door's state as at a program start, and the caller.
  static void Visit(int year, int month, int day, const std::string& first, const std::string& last,
                    int hour = 14, int minute = 5) {
    StartSimulation(year, month, day, hour, minute, 0);
    SetCaller(first, last);
  }

  // A store of a game's result as the main program makes it.
  static void Store(const std::string& scoreText) {
    GameState.ScoreText = scoreText;
    StoreScore();
  }

  static std::string ChampionFile() { return ReadWholeFile("ruzazor.dat").value_or("(none)"); }

  ScratchDir dir_;
};

TEST_F(PlayerFileTest, FirstStartCreatesTheFileWithTheCallerFoundAtOnce) {
  AdmitPlayer();
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, "CAROL C");
  EXPECT_EQ(records[0].LastPlayed, "03-05-1994");
  EXPECT_EQ(records[0].MonthScore, "0");
  EXPECT_EQ(records[0].Days, Unplayed);
  EXPECT_TRUE(HasRecord);
  EXPECT_EQ(GameState.SavedScoreText, "0");
  EXPECT_FALSE(GameState.AlreadyPlayedToday);
  EXPECT_EQ(CallerDays, Unplayed);
  EXPECT_EQ(ChampionFile(), "(none)");
}

TEST_F(PlayerFileTest, AdmissionFindsTheCallerAndTodaysMark) {
  struct Case {
    const char* Caller;
    bool Found;
    const char* Saved;
    bool PlayedToday;
  };
  const Case cases[] = {
      {"ALICE", true, "5000", true},  // "X" at day 5
      {"BOB", true, "-300", false},   // "O" at day 5, "X" around it
      {"DAVE", false, "0", false},
      {"alice", false, "0", false},  // letter case counts
  };
  for (const Case& c : cases) {
    Visit(1994, 3, 5, c.Caller, "A");
    WritePlayerFile({{"ALICE A", "03-04-1994", "5000", PlayedOn({5})},
                     {"BOB A", "03-04-1994", "-300", PlayedOn({4, 6})}});
    AdmitPlayer();
    EXPECT_EQ(HasRecord, c.Found) << c.Caller;
    EXPECT_EQ(GameState.SavedScoreText, c.Saved) << c.Caller;
    EXPECT_EQ(GameState.AlreadyPlayedToday, c.PlayedToday) << c.Caller;
    EXPECT_EQ(StandingNames().size(), 2u) << "admission adds nobody: " << c.Caller;
  }
}

// The standings rule as one table: who stores what, and the order that follows.
TEST_F(PlayerFileTest, StoresKeepTheStandingsOrder) {
  struct Case {
    const char* Caller;
    const char* Score;
    std::vector<std::string> Order;
  };
  const std::vector<RecordFields> table = {
      {"A X", "03-01-1994", "5000"}, {"B X", "03-01-1994", "3000"}, {"C X", "03-01-1994", "1000"}};
  const Case cases[] = {
      {"C", "4,000", {"A X", "C X", "B X"}},
      {"C", "3,000", {"A X", "C X", "B X"}},  // a tie: who stored last stands first
      {"A", "2,000", {"A X", "B X", "C X"}},  // a leader whose score fell keeps first place
      {"B", "6,000", {"B X", "A X", "C X"}},
      {"C", "-50", {"A X", "B X", "C X"}},
      {"N", "500", {"A X", "B X", "C X", "N X"}},
      {"N", "1000", {"A X", "B X", "N X", "C X"}},
      {"N", "-100", {"A X", "B X", "C X", "N X"}},
      {"N", "9,000", {"N X", "A X", "B X", "C X"}},
  };
  for (const Case& c : cases) {
    Visit(1994, 3, 5, c.Caller, "X");
    WritePlayerFile(table);
    AdmitPlayer();
    Store(c.Score);
    EXPECT_EQ(StandingNames(), c.Order) << c.Caller << " " << c.Score;
  }
}

TEST_F(PlayerFileTest, StoreWritesTheScoreWithoutSeparatorsAndMarksToday) {
  WritePlayerFile({{"A X", "03-01-1994", "5000"}, {"CAROL C", "03-02-1994", "300", PlayedOn({2})}});
  AdmitPlayer();
  Store("12,345");
  EXPECT_EQ(GameState.ScoreText, "12345");
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Name, "CAROL C");
  EXPECT_EQ(records[0].MonthScore, "12345");
  EXPECT_EQ(records[0].LastPlayed, "03-05-1994");
  EXPECT_EQ(records[0].Days, PlayedOn({2, 5}));
  EXPECT_EQ(CallerDays, PlayedOn({2, 5}));
}

TEST_F(PlayerFileTest, AChosenMakeUpDayIsStoredWithToday) {
  WritePlayerFile({{"CAROL C", "03-02-1994", "300", PlayedOn({2, 5})}});
  AdmitPlayer();
  CallerDays[2] = 'X';  // day 3, as the make-up dialogue marks it
  MakeUpChosen = true;
  Store("400");
  EXPECT_EQ(ReadPlayerFileFields()[0].Days, PlayedOn({2, 3, 5}));
}

// A second visit in the same process starts from nothing the first one read: no table, no
// caller, no day marks, and no memory of the first caller's stored score, so that a store made
// before any admission counts its whole score as new.
TEST_F(PlayerFileTest, ASecondVisitStartsWithNothingOfTheFirstCallersRecord) {
  WritePlayerFile({{"CAROL C", "03-04-1994", "5000", PlayedOn({4})}});
  AdmitPlayer();
  CallerDays[2] = 'X';
  MakeUpChosen = true;

  Visit(1994, 3, 5, "DAVE", "D");
  EXPECT_TRUE(PlayerTable.empty());
  EXPECT_EQ(RecordName, "");
  EXPECT_FALSE(HasRecord);
  EXPECT_EQ(CallerDays, "");
  EXPECT_FALSE(MakeUpChosen);
  Store("1,000");
  EXPECT_EQ(StandingScores(), (std::vector<std::string>{"5000", "1000"}));
}

TEST_F(PlayerFileTest, ANewCallerIsAddedDatedByTheAdmission) {
  // A game begun before midnight and stored after it marks the new day; a caller without a
  // record keeps the date of the admission, a caller with one gets the new date.
  Visit(1994, 3, 5, "NEW", "ONE", 23, 55);
  WritePlayerFile({{"OLD ONE", "03-05-1994", "100"}});
  AdmitPlayer();
  AdvanceSimClock(10 * 60 * 1000);
  Store("-1,000");
  RecordFields added = ReadPlayerFileFields()[1];
  EXPECT_EQ(added.Name, "NEW ONE");
  EXPECT_EQ(added.LastPlayed, "03-05-1994");
  EXPECT_EQ(added.Days, PlayedOn({6}));

  Store("-2,000");
  added = ReadPlayerFileFields()[1];
  EXPECT_EQ(added.LastPlayed, "03-06-1994");
  EXPECT_EQ(added.MonthScore, "-2000");
}

TEST_F(PlayerFileTest, TheFirstCallerOfAMonthCrownsTheLeader) {
  WritePlayerFile({{"ALICE A", "02-27-1994", "1234567", PlayedOn({27})},
                   {"BOB B", "03-01-1994", "9999999"}});  // scores further down do not count
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "ALICE A\r\n1,234,567\r\n");
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, "CAROL C");
  EXPECT_EQ(records[0].MonthScore, "0");
  EXPECT_EQ(records[0].Days, Unplayed);
  EXPECT_TRUE(HasRecord);
  EXPECT_EQ(GameState.SavedScoreText, "0");
  EXPECT_FALSE(GameState.AlreadyPlayedToday);

  // The caller plays normally; a negative first game updates the one record.
  Store("-700");
  records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].MonthScore, "-700");
  EXPECT_EQ(records[0].Days, PlayedOn({5}));

  // The next caller of the month rolls nothing over.
  Visit(1994, 3, 6, "DAVE", "D");
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "ALICE A\r\n1,234,567\r\n");
  EXPECT_EQ(StandingNames(), std::vector<std::string>{"CAROL C"});
}

// While a node waits for the lock at the turn of a month, another node's first caller of the
// new month rolls it over. The waiting node's step is dated when it has the lock: it never
// brings the ended month back into the new table, nor crowns the new month's leader.
bool OtherNodeRolledOver = false;  // the other node's roll-over happened during the wait
// The lock call that the replacements of these tests go on to.
decltype(FileSystemCalls::WaitForLock) WaitForLockUnder = nullptr;

int RollOverWhileWaiting(int descriptor, struct flock* region, unsigned timeoutMs) {
  if (!OtherNodeRolledOver) {
    OtherNodeRolledOver = true;
    AdvanceSimClock(2000);  // 1994-04-01 00:00:01
    WritePlayerFile({{"APRIL FIRST", "04-01-1994", "300", PlayedOn({1})}});
    std::ofstream("ruzazor.dat", std::ios::binary) << "MARCH LEADER\r\n5,000\r\n";
    // The other node holds the lock at the first try.
    errno = EAGAIN;
    return -1;
  }
  return WaitForLockUnder(descriptor, region, timeoutMs);
}

TEST_F(PlayerFileTest, AStepThatWaitsForTheLockAcrossTheMonthsTurnIsDatedWhenItHasIt) {
  for (bool storing : {false, true}) {
    Visit(1994, 3, 31, "LATE", "CALLER", 23, 59);
    AdvanceSimClock(59000);  // 23:59:59
    WritePlayerFile({{"MARCH LEADER", "03-30-1994", "5000", PlayedOn({30})}});
    if (storing) AdmitPlayer();
    OtherNodeRolledOver = false;
    WaitForLockUnder = FileSystem.WaitForLock;
    FileSystem.WaitForLock = RollOverWhileWaiting;
    if (storing) {
      Store("700");
    } else {
      AdmitPlayer();
    }
    RestoreFileSystem();
    ASSERT_TRUE(OtherNodeRolledOver);

    EXPECT_EQ(ChampionFile(), "MARCH LEADER\r\n5,000\r\n") << storing;
    std::vector<RecordFields> records = ReadPlayerFileFields();
    for (const RecordFields& record : records)
      EXPECT_EQ(record.LastPlayed.substr(0, 2), "04") << record.Name << " " << storing;
    // The next caller of April finds the month as the other node began it.
    Visit(1994, 4, 1, "APRIL", "SECOND", 0, 1);
    AdmitPlayer();
    EXPECT_EQ(ChampionFile(), "MARCH LEADER\r\n5,000\r\n") << storing;
    std::vector<std::string> expected{"APRIL FIRST"};
    if (storing) expected.insert(expected.begin(), "LATE CALLER");
    EXPECT_EQ(StandingNames(), expected) << storing;
    if (storing) {
      EXPECT_EQ(StandingScores().front(), "700");
    }
  }
}

// A visit at the month's turn, on a node whose clock may stand before or after the table's
// month: the game counts either in the old month before its roll-over or in the table's month,
// never in a mix (a make-up day of the old month stays there), and the next admission of the
// month rolls nothing over again.
TEST_F(PlayerFileTest, TheMonthsTurnKeepsEveryGameInOneMonthOnAnyClock) {
  struct Moment {
    int Year, Month, Day, Hour, Minute, Second;
  };
  struct Case {
    const char* What;
    std::vector<RecordFields> File;
    Moment Admitted;
    std::int64_t PlayedMs;  // from the admission to the store
    int Won;                // the game's points
    int MadeUp;             // the make-up day chosen before the game, or 0
    const char* Champion;
    std::vector<RecordFields> After;
    // The file as another node's roll-over left it during the game, when one did.
    std::vector<RecordFields> Meanwhile = {};
  };
  const Case cases[] = {
      {"a visit across the turn",
       {{"LEADER L", "03-30-1994", "9000", PlayedOn({30})},
        {"CAROL C", "03-30-1994", "5000", PlayedOn({30})}},
       {1994, 3, 31, 23, 50, 0},
       15 * 60 * 1000,
       700,
       20,
       "LEADER L\r\n9,000\r\n",
       {{"CAROL C", "04-01-1994", "700", PlayedOn({1})}}},
      {"another node's roll-over during the game",
       {{"LEADER L", "03-30-1994", "9000", PlayedOn({30})},
        {"CAROL C", "03-30-1994", "5000", PlayedOn({30})}},
       {1994, 3, 31, 23, 50, 0},
       15 * 60 * 1000,
       700,
       20,
       "(none)",
       {{"CAROL C", "04-01-1994", "700", PlayedOn({1})},
        {"APRIL FIRST", "04-01-1994", "300", PlayedOn({1})}},
       {{"APRIL FIRST", "04-01-1994", "300", PlayedOn({1})}}},
      {"a clock behind the table's month",
       {{"APRIL FIRST", "04-01-1994", "300", PlayedOn({1})}},
       {1994, 3, 31, 23, 59, 50},
       5000,
       200,
       0,
       "(none)",
       {{"APRIL FIRST", "04-01-1994", "300", PlayedOn({1})},
        {"CAROL C", "04-01-1994", "200", PlayedOn({1})}}},
      {"a clock ahead of the table's month",
       {{"LEADER L", "03-31-1994", "9000", PlayedOn({31})},
        {"CAROL C", "03-31-1994", "100", PlayedOn({31})}},
       {1994, 4, 1, 0, 0, 10},
       60000,
       400,
       0,
       "LEADER L\r\n9,000\r\n",
       {{"CAROL C", "04-01-1994", "400", PlayedOn({1})}}},
      {"December into January",
       {{"LEADER L", "12-31-1993", "800", PlayedOn({31})}},
       {1994, 1, 1, 0, 1, 0},
       60000,
       50,
       0,
       "LEADER L\r\n800\r\n",
       {{"CAROL C", "01-01-1994", "50", PlayedOn({1})}}},
      {"the same month a year on",
       {{"CAROL C", "03-15-1993", "800", PlayedOn({2, 15})}},
       {1994, 3, 2, 12, 0, 0},
       60000,
       100,
       0,
       "CAROL C\r\n800\r\n",
       {{"CAROL C", "03-02-1994", "100", PlayedOn({2})}}},
      {"a clock set back a month",
       {{"MAY ONE", "05-03-1994", "900", PlayedOn({3})},
        {"CAROL C", "05-02-1994", "100", PlayedOn({2})}},
       {1994, 4, 20, 12, 0, 0},
       60000,
       500,
       0,
       "(none)",
       {{"MAY ONE", "05-03-1994", "900", PlayedOn({3})},
        {"CAROL C", "05-01-1994", "600", PlayedOn({1, 2})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove("ruzazor.dat");
    const Moment& at = c.Admitted;
    Visit(at.Year, at.Month, at.Day, "CAROL", "C", at.Hour, at.Minute);
    AdvanceSimClock(at.Second * 1000);
    WritePlayerFile(c.File);
    AdmitPlayer();
    EXPECT_FALSE(GameState.AlreadyPlayedToday);
    if (c.MadeUp != 0) {
      MakeUpChosen = true;
      CallerDays[static_cast<std::size_t>(c.MadeUp - 1)] = 'X';
    }
    AdvanceSimClock(c.PlayedMs);
    if (!c.Meanwhile.empty()) WritePlayerFile(c.Meanwhile);
    Store(std::to_string(NumberOf(GameState.SavedScoreText) + c.Won));

    EXPECT_EQ(ChampionFile(), c.Champion);
    std::vector<RecordFields> after = ReadPlayerFileFields();
    ASSERT_EQ(after.size(), c.After.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(RecordBytes(after[i]), RecordBytes(c.After[i]))
          << after[i].Name << " " << after[i].LastPlayed << " " << after[i].MonthScore << " "
          << after[i].Days;
    }

    // The next caller of the table's month finds it as it is.
    const std::string& month = c.After.front().LastPlayed;
    Visit(static_cast<int>(NumberOf(month.substr(6, 4))),
          static_cast<int>(NumberOf(month.substr(0, 2))), 2, "DAVE", "D", 12, 0);
    AdmitPlayer();
    EXPECT_EQ(ChampionFile(), c.Champion);
    EXPECT_EQ(ReadPlayerFileFields().size(), c.After.size());
  }
}

// The same caller on two nodes at once: each node's store adds its own game's points to the
// record as the file holds it, so both games count, and both days marked stay marked.
TEST_F(PlayerFileTest, TheSameCallerOnTwoNodesKeepsBothGames) {
  WritePlayerFile({{"CAROL C", "03-04-1994", "1000", PlayedOn({4})}});
  AdmitPlayer();
  MakeUpChosen = true;
  CallerDays = PlayedOn({2, 4});
  // Meanwhile the other node stored its game of 500 points, with day 3 made up.
  WritePlayerFile({{"CAROL C", "03-05-1994", "1500", PlayedOn({3, 4, 5})}});
  Store("1,300");
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].MonthScore, "1800");
  EXPECT_EQ(records[0].Days, PlayedOn({2, 3, 4, 5}));
  EXPECT_EQ(GameState.ScoreText, "1800");
  // The next game of this visit goes on from the file's total.
  Store("1,900");
  EXPECT_EQ(StandingScores(), std::vector<std::string>{"1900"});
}

// A slice of a wait for a lock that another program holds, passed on the virtual clock.
int WaitOnTheVirtualClock(int descriptor, struct flock* region, unsigned timeoutMs) {
  int got = WaitForLockUnder(descriptor, region, 0);
  if (got != 0 && timeoutMs > 0 && (errno == EAGAIN || errno == EACCES)) {
    AdvanceSimClock(timeoutMs);
    errno = EAGAIN;
  }
  return got;
}

// Another program holds the lock: a process of its own, which lets it go when its pipe closes.
// Meanwhile this program waits for it on the virtual clock.
class HeldLock {
 public:
  HeldLock() {
    WaitForLockUnder = FileSystem.WaitForLock;
    FileSystem.WaitForLock = WaitOnTheVirtualClock;
  }
  ~HeldLock() { RestoreFileSystem(); }

 private:
  LockHolder holder_;
};

TEST_F(PlayerFileTest, AWaitForALockThatStaysHeldTellsTheCallerAndGivesUpLeavingTheFiles) {
  WritePlayerFile({{"LEADER L", "02-27-1994", "9000"}});
  const std::string before = ReadWholeFile("tolvex.dat").value();
  HeldLock held;
  std::optional<int> end = RunUntilEnd(AdmitPlayer);
  EXPECT_EQ(end, ETIMEDOUT);
  EXPECT_NE(SimConsoleBytes().find("Waiting for another node"), std::string::npos);
  // The caller is told on the message row; the sysop's console also names the locked file.
  EXPECT_NE(SimCallerScreen().RowText(22).find("please call again later"), std::string::npos);
  EXPECT_TRUE(ScreenShows(ConsoleScreen(), "File error " + std::to_string(ETIMEDOUT)));
  // The bound and the last message's time, on the virtual clock: tens of seconds, no more.
  EXPECT_GE(SimElapsedMs(), LockWaitLimitMs);
  EXPECT_LT(SimElapsedMs(), LockWaitLimitMs + 10000);
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), before);
  EXPECT_EQ(ChampionFile(), "(none)");
}

TEST_F(PlayerFileTest, TheTimeLimitStillEndsAVisitWhoseStoreWaitsForTheLock) {
  WritePlayerFile({{"CAROL C", "03-05-1994", "100"}});
  AdmitPlayer();
  const std::string before = ReadWholeFile("tolvex.dat").value();
  // The caller's time runs out at 14:06, ten seconds into the wait, with the board up.
  SetSimTime(14, 5, 50);
  StartMinute = static_cast<std::int16_t>(14 * 60);
  EndMinute = static_cast<std::int16_t>(14 * 60 + 6 + 2);
  BoardShown = true;
  HeldLock held;
  GameState.ScoreText = "500";
  std::int64_t waitFrom = SimElapsedMs();
  std::optional<int> end = RunUntilEnd(StoreScore);
  EXPECT_EQ(end, 0);
  EXPECT_NE(SimConsoleBytes().find("Time is up"), std::string::npos);
  EXPECT_LT(SimElapsedMs() - waitFrom, LockWaitLimitMs);
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), before);
}

TEST_F(PlayerFileTest, TheSameMonthOfAnEarlierYearRollsOver) {
  Visit(1994, 3, 2, "CAROL", "C");
  WritePlayerFile({{"CAROL C", "03-15-1993", "800", PlayedOn({2, 15})}});
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "CAROL C\r\n800\r\n");
  EXPECT_TRUE(HasRecord);
  EXPECT_EQ(GameState.SavedScoreText, "0");
  EXPECT_FALSE(GameState.AlreadyPlayedToday);  // a year-old day mark bars nobody
  EXPECT_EQ(CallerDays, Unplayed);
}

TEST_F(PlayerFileTest, ALongNameIsStoredCutAndFoundAgain) {
  Visit(1994, 3, 5, "BARTHOLOMEW", "FITZWILLIAMSONNN");  // 28 characters with the blank
  AdmitPlayer();
  Store("2,500");
  EXPECT_EQ(StandingNames(), std::vector<std::string>{"BARTHOLOMEW FITZWILLIAMSO"});

  Visit(1994, 3, 6, "BARTHOLOMEW", "FITZWILLIAMSONNN");
  AdmitPlayer();
  EXPECT_TRUE(HasRecord);
  EXPECT_EQ(GameState.SavedScoreText, "2500");
}

// A caller without a first name (a one-word alias) is stored under that name alone, with no
// blank before it, however long the name.
TEST_F(PlayerFileTest, AOneWordNameIsStoredWithoutABlankBeforeIt) {
  struct Case {
    std::string First;
    std::string Last;
    std::string Stored;
  };
  const std::vector<Case> cases = {
      {"", "Countess", "Countess"},
      {"CAROL", "C", "CAROL C"},
      {"", "Bartholomew-Fitzwilliamson", "Bartholomew-Fitzwilliamso"},
  };
  for (const Case& c : cases) {
    Visit(1994, 3, 5, c.First, c.Last);
    WritePlayerFile({{"ALICE A", "03-04-1994", "5000"}});
    AdmitPlayer();
    Store("700");
    EXPECT_EQ(StandingNames(), (std::vector<std::string>{"ALICE A", c.Stored})) << c.Last;

    // The next visit finds the record again.
    Visit(1994, 3, 6, c.First, c.Last);
    AdmitPlayer();
    EXPECT_TRUE(HasRecord) << c.Last;
    EXPECT_EQ(GameState.SavedScoreText, "700") << c.Last;
  }
}

// A record written with the blank before a one-word name is the same player's: the caller
// finds it, with its score and day marks, and the next store writes it without the blank in
// the caller's place, adding no second record. Records of other players stay as they were.
TEST_F(PlayerFileTest, ARecordWrittenWithABlankBeforeAOneWordNameIsTheSamePlayers) {
  struct Case {
    std::string Caller;
    std::string OldRecord;
    std::string Stored;
  };
  const std::vector<Case> cases = {
      {"Countess", " Countess", "Countess"},
      // The old record was cut to the field after the blank: one character less of the name.
      {"Bartholomew-Fitzwilliamson", " Bartholomew-Fitzwilliams", "Bartholomew-Fitzwilliamso"},
  };
  for (const Case& c : cases) {
    Visit(1994, 3, 5, "", c.Caller);
    const RecordFields alice{"ALICE A", "03-04-1994", "5000", PlayedOn({4})};
    const RecordFields bob{" BOB", "03-03-1994", "100", PlayedOn({3})};
    WritePlayerFile({alice, {c.OldRecord, "03-04-1994", "3000", PlayedOn({4})}, bob});
    AdmitPlayer();
    EXPECT_TRUE(HasRecord) << c.Caller;
    EXPECT_EQ(GameState.SavedScoreText, "3000") << c.Caller;
    EXPECT_EQ(CallerDays, PlayedOn({4})) << c.Caller;
    EXPECT_EQ(StandingNames().size(), 3u) << "admission adds nobody: " << c.Caller;

    Store("9,000");
    std::vector<RecordFields> records = ReadPlayerFileFields();
    ASSERT_EQ(records.size(), 3u) << c.Caller;
    EXPECT_EQ(records[0].Name, c.Stored) << c.Caller;
    EXPECT_EQ(records[0].MonthScore, "9000") << c.Caller;
    EXPECT_EQ(records[0].Days, PlayedOn({4, 5})) << c.Caller;
    EXPECT_EQ(RecordBytes(records[1]), RecordBytes(alice)) << c.Caller;
    EXPECT_EQ(RecordBytes(records[2]), RecordBytes(bob)) << c.Caller;
  }

  // A two-word caller whose name is the one-word name's is not that player.
  Visit(1994, 3, 5, "The", "Countess");
  WritePlayerFile({{" Countess", "03-04-1994", "3000"}});
  AdmitPlayer();
  EXPECT_FALSE(HasRecord);

  // Such a record that leads a month that has ended crowns the player by the name alone.
  Visit(1994, 4, 1, "CAROL", "C");
  WritePlayerFile({{" Countess", "03-04-1994", "3000"}, {"ALICE A", "03-04-1994", "1000"}});
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "Countess\r\n3,000\r\n");
}

TEST_F(PlayerFileTest, ACallerWhoseRecordWentWithARollOverKeepsOnlyTheNewPoints) {
  Visit(1994, 3, 31, "CAROL", "C", 23, 50);
  WritePlayerFile({{"CAROL C", "03-30-1994", "5000", PlayedOn({30})}});
  AdmitPlayer();
  // Another node's caller starts April while this game runs, and rolls the month over there.
  WritePlayerFile({{"DAVE D", "04-01-1994", "0"}});
  AdvanceSimClock(20 * 60 * 1000);
  Store("5,700");

  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Name, "CAROL C");
  EXPECT_EQ(records[0].MonthScore, "700");
  // Dated by the store, so that the next admission starts no second roll-over.
  EXPECT_EQ(records[0].LastPlayed, "04-01-1994");
  EXPECT_EQ(records[0].Days, PlayedOn({1}));
  EXPECT_EQ(GameState.ScoreText, "700");

  // The next game of the visit updates the new record.
  Store("1,000");
  EXPECT_EQ(StandingScores(), (std::vector<std::string>{"1000", "0"}));

  Visit(1994, 4, 2, "EVE", "E");
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "(none)");
  EXPECT_EQ(StandingNames(), (std::vector<std::string>{"CAROL C", "DAVE D"}));
}

TEST_F(PlayerFileTest, AFullFileKeepsEveryStoredScoreAndTellsTheNewCaller) {
  std::vector<RecordFields> full;
  for (int i = 1; i <= 99; ++i)
    full.push_back({"PLAYER " + std::to_string(i), "03-01-1994", std::to_string(1000 - i)});
  WritePlayerFile(full);
  const std::string before = ReadWholeFile("tolvex.dat").value();

  AdmitPlayer();
  EXPECT_FALSE(HasRecord);
  TakeNewConsoleBytes();
  Store("50,000");
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), before);
  EXPECT_EQ(GameState.ScoreText, "50000");
  ScreenModel told;
  std::string bytes = TakeNewConsoleBytes();
  told.Feed(bytes.substr(0, bytes.find("kept.") + 5));
  EXPECT_EQ(told.RowText(22, 4, 76),
            "Sorry, 99 players this month fill the standings: your score was not kept.");
  EXPECT_EQ(SimElapsedMs(), 2500);
  EXPECT_EQ(SimCallerScreen().RowText(22, 4, 76), std::string(73, ' '));

  // A caller who has a record still stores into the full file.
  Visit(1994, 3, 5, "PLAYER", "99");
  AdmitPlayer();
  Store("2000");
  std::vector<std::string> names = StandingNames();
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names[0], "PLAYER 99");
}

TEST_F(PlayerFileTest, ARecordOfAnyShapeIsReadWithinItsFields) {
  std::string odd = RecordBytes({"GOOD ONE", "03-01-1994", "700"});
  std::string wide(80, 'Z');  // every length byte is 90, far beyond its field
  std::string junk = RecordBytes({"JUNK", "--01-1994", "12ab"});
  std::string huge = RecordBytes({"HUGE", "03-01-1994", "9999999999"});
  std::string half = RecordBytes({"HALF", "03-01-1994", "1"}).substr(0, 40);
  std::ofstream("tolvex.dat", std::ios::binary) << odd + wide + junk + huge + half;

  std::vector<PlayerRecord> records = ReadPlayerRecords(ReadWholeFile("tolvex.dat").value());
  ASSERT_EQ(records.size(), 4u);  // the half record at the end is no record
  EXPECT_EQ(records[1].Name, std::string(25, 'Z'));
  EXPECT_EQ(records[1].LastPlayed, std::string(10, 'Z'));
  EXPECT_EQ(records[1].Days, std::string(31, 'Z'));
  EXPECT_EQ(ScoreOf(records[1]), 0);
  EXPECT_EQ(ScoreOf(records[2]), 0);
  EXPECT_EQ(ScoreOf(records[3]), INT32_MAX);

  // A date that cannot be read starts no roll-over; the store keeps the others' bytes as
  // they were, the piece of a record at the end too.
  AdmitPlayer();
  EXPECT_EQ(ChampionFile(), "(none)");
  Store("800");
  std::string after = ReadWholeFile("tolvex.dat").value();
  ASSERT_EQ(after.size(), 5 * 80u + 40);
  EXPECT_EQ(after.substr(0, 8), std::string("\x07"
                                            "CAROL C",
                                            8));
  EXPECT_EQ(after.substr(80, 80), odd);
  EXPECT_EQ(after.substr(160, 80), wide);
  EXPECT_EQ(after.substr(240, 80), junk);
  EXPECT_EQ(after.substr(320, 80), huge);
  EXPECT_EQ(after.substr(400), half);
}

TEST_F(PlayerFileTest, MoreThanNinetyNineRecordsAreReadAsTheFirstNinetyNineAndAllKept) {
  std::vector<RecordFields> many;
  for (int i = 1; i <= 120; ++i)
    many.push_back({"PLAYER " + std::to_string(i), "03-01-1994", std::to_string(1000 - i)});
  WritePlayerFile(many);
  const std::string before = ReadWholeFile("tolvex.dat").value();
  AdmitPlayer();
  EXPECT_EQ(PlayerTable.size(), 99u);
  Visit(1994, 3, 5, "PLAYER", "50");
  AdmitPlayer();
  Store("1,000");
  std::vector<std::string> names = StandingNames();
  ASSERT_EQ(names.size(), 120u);
  EXPECT_EQ(names[0], "PLAYER 50");
  EXPECT_EQ(names[98], "PLAYER 99");
  // The records past the 99th, which the door does not use, are kept byte for byte.
  std::string after = ReadWholeFile("tolvex.dat").value();
  EXPECT_EQ(after.substr(99 * 80), before.substr(99 * 80));

  // A caller beyond the 99th is not in the standings the door keeps: the score is not kept,
  // the caller is told, and the file stays as it was.
  Visit(1994, 3, 5, "PLAYER", "110");
  AdmitPlayer();
  EXPECT_FALSE(HasRecord);
  Store("5,000");
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), after);
  // (The message is blanked again after its time, so it is looked for in what was sent.)
  EXPECT_NE(SimConsoleBytes().find("your score was not kept"), std::string::npos);
}

// Megabytes of other bytes after the 99 records cost the store no more memory than a piece of
// them: they are copied from the old file to the new one, and kept byte for byte.
TEST_F(PlayerFileTest, ALongTailAfterTheRecordsIsCopiedInPiecesAndKept) {
  std::vector<RecordFields> full;
  for (int i = 1; i <= 99; ++i)
    full.push_back({"PLAYER " + std::to_string(i), "03-01-1994", std::to_string(1000 - i)});
  WritePlayerFile(full);
  std::string tail(8 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(i * 7 % 251);
  std::ofstream("tolvex.dat", std::ios::binary | std::ios::app) << tail;
  Visit(1994, 3, 5, "PLAYER", "50");
  AdmitPlayer();
  WatchFileWriteSizes();
  Store("1,000");
  RestoreFileSystem();
  EXPECT_LE(LargestFileWrite(), ReplacementCopyBytes);
  std::string after = ReadFileStart("tolvex.dat", 99 * 80 + tail.size() + 1).value();
  ASSERT_EQ(after.size(), 99 * 80 + tail.size());
  EXPECT_EQ(PlayerFileFields(after.substr(0, 99 * 80)).front().Name, "PLAYER 50");
  EXPECT_TRUE(after.substr(99 * 80) == tail);
}

// A sysop freezes the standings with chmod a-w: a store is refused as a file error, and the
// file stays as it was, mode and all; reading it still works.
TEST_F(PlayerFileTest, AReadOnlyPlayerFileIsRefusedAndLeftAsItIs) {
  WritePlayerFile({{"CAROL C", "03-01-1994", "10"}});
  ASSERT_EQ(chmod("tolvex.dat", 0444), 0);
  const std::string before = ReadWholeFile("tolvex.dat").value();
  AdmitPlayer();
  EXPECT_TRUE(HasRecord);
  GameState.ScoreText = "100";
  EXPECT_EQ(RunUntilEnd(StoreScore), EACCES);
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), before);
  struct stat status {};
  ASSERT_EQ(stat("tolvex.dat", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST_F(PlayerFileTest, AScoreBeyondTheFieldIsStoredWithinIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"-2,147,483,648", "-999999999"},
      {"99,999,999,999", "2147483647"},
      {"2,147,483,647", "2147483647"},
      {"abc", "0"},
  };
  for (const auto& [score, stored] : cases) {
    Visit(1994, 3, 5, "CAROL", "C");
    WritePlayerFile({{"CAROL C", "03-01-1994", "10"}});
    AdmitPlayer();
    Store(score);
    EXPECT_EQ(StandingScores(), std::vector<std::string>{stored}) << score;
    EXPECT_EQ(GameState.ScoreText, stored) << score;
  }
}

TEST_F(PlayerFileTest, APlayerFileGoneAtTheStoreIsFatal) {
  AdmitPlayer();
  std::filesystem::remove("tolvex.dat");
  GameState.ScoreText = "100";
  EXPECT_EQ(RunUntilEnd(StoreScore), ENOENT);
  EXPECT_FALSE(std::filesystem::exists("tolvex.dat"));
}

TEST_F(PlayerFileTest, AFailedRewriteIsFatalAndLeavesTheOldFile) {
  WritePlayerFile({{"CAROL C", "03-01-1994", "10"}});
  const std::string before = ReadWholeFile("tolvex.dat").value();
  AdmitPlayer();
  FileSystem.Write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  GameState.ScoreText = "100";
  std::optional<int> end = RunUntilEnd(StoreScore);
  RestoreFileSystem();
  EXPECT_EQ(end, ENOSPC);
  EXPECT_EQ(ReadWholeFile("tolvex.dat").value(), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            2);  // the player file and the lock file: no new file left behind
}

}  // namespace
