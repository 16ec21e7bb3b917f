// The league's page as the caller pages through it, and its bulletins, with names from other
// boards that try to steer a terminal or a browser.
#include "door/league/league_page.h"

#include <gtest/gtest.h>

#include "door/caller/door_values.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

// Checks the standings as plain text, ANSI, HTML and paged screens, all drawn from one table built
// here through ApplyPacket. Board 2's December packet goes in first, so that the January packets
// close that month and its player becomes last month's champion. Players alternate between the
// boards with scores falling by 1000, which makes a correct ranking run PLAYER 1, PLAYER 2 and so
// on across both. The board names and the champion's name carry markup and control bytes that each
// output has to handle in its own way.
LeagueTable SampleTable(int players) {
  LeagueTable table;
  table.BoardNames = {{1, "Alpha <script>alert(1)</script>"}, {2, "Beta & Sons"}};
  LeaguePacket january;
  january.League = 3;
  january.Board = 2;
  january.Sequence = 1;
  // Despite the variable's name this is December 2026. Its sequence 1 also has to come before
  // board 2's sequence 2, or it would be turned away as a replay.
  january.Month = {2026, 12};
  january.Players = {{"OLD\x1b[2JKING", 777, 3}};
  ApplyPacket(table, january);
  for (int board = 1; board <= 2; ++board) {
    LeaguePacket packet;
    packet.League = 3;
    packet.Board = board;
    packet.Sequence = 2;
    packet.Month = {2027, 1};
    // Board 1 takes the odd numbers and board 2 the even ones, so 16 players give 8 to each.
    for (int i = board; i <= players; i += 2)
      packet.Players.push_back({"PLAYER " + std::to_string(i), 100000 - 1000 * i, 1});
    ApplyPacket(table, packet);
  }
  return table;
}

TEST(LeaguePage, TheBulletinsRankEveryBoardsPlayersTogether) {
  LeagueTable table = SampleTable(4);
  // Entry 0 is the December packet, so this renames the champion after the table is built.
  table.Entries[0].Players[0].Name = "Jos\x82 \"<b>\"";
  std::string plain = LeaguePlainBulletin(table, 3);
  // Plain text keeps markup and high bytes as they are, but cuts the board's name to 26
  // characters, which ends Alpha's at "</sc".
  EXPECT_EQ(plain,
            "  League 3 standings  -  January 2027\r\n"
            "  Last month's league champion: Jos\x82 \"<b>\" of Beta & Sons - 777\r\n\r\n"
            "  #  Player                    Board                                 Score\r\n"
            "  1  PLAYER 1                  Alpha <script>alert(1)</sc           99,000\r\n"
            "  2  PLAYER 2                  Beta & Sons                          98,000\r\n"
            "  3  PLAYER 3                  Alpha <script>alert(1)</sc           97,000\r\n"
            "  4  PLAYER 4                  Beta & Sons                          96,000\r\n\r\n"
            "  #  Board                       Players                  Best player\r\n"
            "  1  Alpha <script>alert(1)</sc  2 players                          99,000\r\n"
            "  2  Beta & Sons                 2 players                          98,000\r\n");
  std::string ansi = LeagueAnsiBulletin(SampleTable(4), 3);
  // A control byte from another board never reaches the BBS's callers.
  EXPECT_EQ(ansi.find("\x1b[2JKING"), std::string::npos);
  // The escape byte is shown as a question mark. Finding the rest of the name proves that it was
  // replaced, not that the champion's line was left out.
  EXPECT_NE(ansi.find("OLD?[2JKING"), std::string::npos);
}

TEST(LeaguePage, TheWebPageEscapesEveryOutsideText) {
  LeagueTable table = SampleTable(2);
  table.Entries[0].Players[0].Name = "\x81<i>&'\"";
  std::string page = LeagueHtmlPage(table, 3, "2027-01-05 10:00:00");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("Alpha &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Beta &amp; Sons"), std::string::npos);
  // Code page 437's 0x81 is u with diaeresis, in UTF-8.
  EXPECT_NE(page.find("\xc3\xbc&lt;i&gt;&amp;&#39;&quot; of Beta &amp; Sons"), std::string::npos);
  EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>1</td><td>PLAYER 1</td><td>Alpha"), std::string::npos);
  EXPECT_NE(page.find("Written 2027-01-05 10:00:00"), std::string::npos);
}

TEST(LeaguePage, CallersPageThroughPlayersAndThenBoards) {
  ScratchDir dir;
  LeagueSettings settings;
  settings.Configured = true;
  settings.League = 3;
  // Sixteen players are one more than a page holds: ranks 1 to 15 fill rows 7 to 21, and the last
  // goes to a second page.
  dir.WriteFile("league.dat", LeagueTableText(SampleTable(16)));
  // The page after keys, as the caller sees it waiting for the next.
  auto pageAfter = [&](std::string_view keys) {
    StartSimulation(2027, 1, 5, 14, 5, 0);
    SetCaller("CAROL", "C");
    EndMinute = 14 * 60 + 5 + 60;
    TypeKeys(keys);
    EXPECT_TRUE(RunUntilIdle([&] { ShowLeagueStandings(settings); })) << keys;
    return SimCallerScreen();
  };
  ScreenModel first = pageAfter("");
  EXPECT_EQ(first.RowText(2, 5, 39), "League 3 standings  -  January 2027");
  EXPECT_EQ(first.RowText(3, 5, 66),
            "Last month's league champion: OLD?[2JKING of Beta & Sons - 777");
  EXPECT_EQ(first.RowText(7, 3, 76),
            "  1  PLAYER 1                  Alpha <script>alert(1)</sc           99,000");
  EXPECT_EQ(first.RowText(21, 3, 20), " 15  PLAYER 15    ");
  EXPECT_EQ(first.RowText(23, 28, 50), "(C)ontinue  or  (A)bort");

  // The "x" is passed over without turning the page; "C" then moves on.
  ScreenModel second = pageAfter("xC");
  EXPECT_EQ(second.RowText(7, 3, 20), " 16  PLAYER 16    ");
  // A blank row under the last player shows that nothing of the first page was left behind.
  EXPECT_EQ(second.RowText(8, 3, 20), std::string(18, ' '));
  ScreenModel boards = pageAfter("CC");
  EXPECT_EQ(boards.RowText(5, 3, 12), "  #  Board");
  EXPECT_EQ(boards.RowText(7, 3, 41), "  1  Alpha <script>alert(1)</sc  8 play");

  // "C" on the last page returns, and "A" returns at once.
  StartSimulation(2027, 1, 5, 14, 5, 0);
  SetCaller("CAROL", "C");
  TypeKeys("CCC");
  EXPECT_EQ(RunUntilEnd([&] { ShowLeagueStandings(settings); }), std::nullopt);
  // Two player pages and one board page use up all three keys.
  EXPECT_EQ(PendingKeyCount(), 0u);
  StartSimulation(2027, 1, 5, 14, 5, 0);
  SetCaller("CAROL", "C");
  TypeKeys("AC");
  EXPECT_EQ(RunUntilEnd([&] { ShowLeagueStandings(settings); }), std::nullopt);
  // The "C" still waiting shows that "A" ended the listing without reading another key.
  EXPECT_EQ(PendingKeyCount(), 1u);
}

}  // namespace
