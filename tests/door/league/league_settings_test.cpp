// The [league] section of tolvex.ini: what it sets, what it leaves to other readers, and what
// makes a section that the exchange refuses.
#include "door/league/league_settings.h"

#include <gtest/gtest.h>

#include "door/startup/door_settings.h"
#include "tests/support/scratch_dir.h"

namespace {

// Covers how the [league] section is picked out of a settings file that other readers share, which
// faults make it unusable, and how the file is found. Two results are kept apart throughout:
// Configured tells that a section exists, while Problem names what is wrong with it. A section can
// therefore be configured and still be refused, so callers need to look at both.
TEST(LeagueSettings, ASectionSetsItsKeysAndLeavesTheRestAlone) {
  // Section and key names match in any letter case, and spaces around values are dropped. The html
  // line before any section, board 99 under [Web] and league 77 under [other] must all be ignored,
  // as must the unknown colour key.
  LeagueSettings settings = ReadLeagueSettings(
      "; the board's own settings come first\r\n"
      "html = /srv/www/standings.html\r\n"
      "[Web]\r\nboard = 99\r\n"
      "[LEAGUE]\r\n"
      "  Board = 3 \r\n"
      "league=12\r\n"
      "roster = /bbs/league/roster.txt\r\n"
      "outbound = /var/spool/ftn/outbound\r\n"
      "inbound = /var/spool/ftn/inbound\r\n"
      "inbound = /var/spool/ftn/inbound-insecure\r\n"
      "colour = blue\r\n"
      "# a comment = not a key\r\n"
      "[other]\r\nleague = 77\r\n");
  EXPECT_TRUE(settings.Configured);
  EXPECT_EQ(settings.Problem, "");
  EXPECT_EQ(settings.Board, 3);
  EXPECT_EQ(settings.League, 12);
  EXPECT_EQ(settings.Roster, "/bbs/league/roster.txt");
  EXPECT_EQ(settings.Outbound, "/var/spool/ftn/outbound");
  EXPECT_EQ(settings.FileBox, "");
  // A repeated inbound line adds a folder and does not replace the one before; the order of the
  // file is kept.
  EXPECT_EQ(settings.Inbound, (std::vector<std::string>{"/var/spool/ftn/inbound",
                                                        "/var/spool/ftn/inbound-insecure"}));
  // The keys it does not set keep the folder-relative defaults.
  EXPECT_EQ(settings.SecretKey, "league.key");
  EXPECT_EQ(settings.Html, "league.html");
  EXPECT_EQ(settings.Table, "league.dat");
}

TEST(LeagueSettings, FaultsOfASection) {
  struct Case {
    std::string Text;
    std::string Problem;
  };
  // Completes the sections whose fault lies elsewhere, so that missing mail folders are not what
  // gets reported.
  const std::string mail = "outbound = out\ninbound = in\n";
  // One fault is reported even where several exist: the first case also lacks its mail folders,
  // yet the board is what is named. Numbers are thus judged before folders.
  const Case cases[] = {
      {"[league]\nleague = 1\n", "board is not set"},
      {"[league]\nboard = 1\n", "league is not set"},
      {"[league]\nboard = 0\nleague = 1\n", "board is not a number from 1 to 32767: 0"},
      {"[league]\nboard = 1\nleague = 40000\n", "league is not a number from 1 to 32767: 40000"},
      {"[league]\nboard = -2\nleague = 1\n", "board is not a number from 1 to 32767: -2"},
      {"[league]\nboard = 1\nleague = 1\ninbound = in\n", "neither outbound nor filebox is set"},
      {"[league]\nboard = 1\nleague = 1\nfilebox = boxes\n", "inbound is not set"},
      {"[league]\nboard = 1\nleague = 1\nfilebox = b\noutbound = o\ninbound = i\n",
       "outbound and filebox are both set: a board sends one way"},
      {"[league]\nboard = 1\nleague = 1\ncoordinator = abc\n" + mail,
       "coordinator is not a public key of 64 hex digits: abc"},
      {"[league]\nboard = 1\nleague = 1\ncoordinator = " + std::string(62, 'a') + "\n" + mail,
       "coordinator is not a public key of 64 hex digits: " + std::string(62, 'a')},
  };
  for (const Case& c : cases) {
    LeagueSettings settings = ReadLeagueSettings(c.Text);
    EXPECT_TRUE(settings.Configured) << c.Text;
    EXPECT_EQ(settings.Problem, c.Problem) << c.Text;
  }
  EXPECT_EQ(ReadLeagueSettings("[league]\nboard = 1\nleague = 1\n" + mail).Problem, "");
  LeagueSettings coordinated = ReadLeagueSettings("[league]\nboard = 1\nleague = 1\n" + mail +
                                                  "coordinator = " + std::string(64, 'a') + "\n");
  EXPECT_EQ(coordinated.Problem, "");
  // The key is stored as 32 raw bytes, not as the 64 digits written in the file.
  EXPECT_EQ(coordinated.CoordinatorKey, std::string(32, '\xaa'));
}

TEST(LeagueSettings, NoFileOrNoSectionIsNoLeague) {
  ScratchDir dir;
  EXPECT_FALSE(LoadLeagueSettings().Configured);
  // A league key under another section does not make a league.
  dir.WriteFile("tolvex.ini", "html = standings.html\n[web]\nleague = 3\n");
  EXPECT_FALSE(LoadLeagueSettings().Configured);
  // Found in any letter case, as the door finds its other files.
  std::filesystem::remove(dir.Path() / "tolvex.ini");
  // The lower-case file is removed first because, where file names are case-sensitive, it would
  // stay beside this one and could be the one found.
  dir.WriteFile("TOLVEX.INI", "[league]\nboard = 2\nleague = 3\nfilebox = b\ninbound = i\n");
  LeagueSettings settings = LoadLeagueSettings();
  EXPECT_TRUE(settings.Configured);
  EXPECT_EQ(settings.Board, 2);
}

// One file read by both readers: each takes its own lines, and neither names the other's as
// lines it does not know or refuses them.
TEST(LeagueSettings, TheBoardsPageAndTheLeagueShareOneFile) {
  ScratchDir dir;
  // The file opens with a UTF-8 byte order mark, which must not hide the [league] heading right
  // after it. Both sections set web_page, so a reader that ignored sections would take the wrong
  // path, and the quotes around the board's path are stripped.
  dir.WriteFile("tolvex.ini",
                "\xEF\xBB\xBF[league]\r\nboard = 2\r\nleague = 3\r\nweb_page = league-page.html\r\n"
                "filebox = boxes\r\ninbound = in\r\nhtml = league.htm\r\n"
                "[tolvex]\r\nweb_page = \"/srv/www/keno.html\"\r\n");
  DoorSettingsFields board = ReadDoorSettings();
  EXPECT_EQ(board.WebPagePath, "/srv/www/keno.html");
  EXPECT_EQ(board.UnknownKeys, std::vector<std::string>{});
  EXPECT_EQ(board.Error, 0);
  LeagueSettings league = LoadLeagueSettings();
  EXPECT_TRUE(league.Configured);
  EXPECT_EQ(league.Problem, "");
  EXPECT_EQ(league.Board, 2);
  EXPECT_EQ(league.League, 3);
  EXPECT_EQ(league.FileBox, "boxes");
  EXPECT_EQ(league.Html, "league.htm");

  // Without a page line of its own the board has no page, whatever the league's section says.
  dir.WriteFile("tolvex.ini", "[league]\nboard = 2\nweb_page = league-page.html\n");
  EXPECT_FALSE(ReadDoorSettings().WebPagePath);
  // The section has no league number or mail folders, but its presence alone makes it configured.
  EXPECT_TRUE(LoadLeagueSettings().Configured);
}

}  // namespace
