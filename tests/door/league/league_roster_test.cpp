// The roster's reader and FTN addresses.
#include "door/league/league_roster.h"

#include <gtest/gtest.h>

namespace {

// Exercises the roster reader, the broadcast that wraps a roster for sending, and the reasons
// given for refusing a bad one. These two keys are 64 hex digits each, which the reader turns into
// 32 bytes, so KeyA comes back as 32 bytes of 0xaa. A broadcast is a heading line followed by the
// roster's text, and what is unwrapped from it goes to ReadRoster like any other roster.
const std::string KeyA(64, 'a');
const std::string KeyB(64, 'b');

TEST(LeagueRoster, BoardsAreReadWithTheirAddressesKeysAndNames) {
  std::string why;
  // Comment lines, blank lines and CRLF endings are all accepted. The name is the rest of the
  // line, spaces included, and the @fidonet domain is read but does not show when the address is
  // written out again.
  std::optional<Roster> roster = ReadRoster(
      "# the league of the north\r\nleague 4\r\n\r\nboard 1 2:250/10 " + KeyA +
          " Northern Lights BBS\r\nboard 12 2:250/11.3@fidonet " + KeyB + " The Point\r\n",
      why);
  ASSERT_TRUE(roster) << why;
  EXPECT_EQ(roster->League, 4);
  ASSERT_EQ(roster->Boards.size(), 2u);
  EXPECT_EQ(roster->Boards[0].Name, "Northern Lights BBS");
  EXPECT_EQ(FtnAddressText(roster->Boards[0].Address), "2:250/10");
  EXPECT_EQ(roster->Boards[0].PublicKey, std::string(32, '\xaa'));
  const RosterBoard* point = FindRosterBoard(*roster, 12);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(FtnAddressText(point->Address), "2:250/11.3");
  // A number missing from the roster gives a null pointer, so callers must test the result.
  EXPECT_EQ(FindRosterBoard(*roster, 2), nullptr);
  // Without a version line, as the first roster handed out may be.
  EXPECT_EQ(roster->Version, 0u);
}

TEST(LeagueRoster, ABroadcastCarriesTheRosterTextWhole) {
  // 999999999 is the highest version accepted; the refusals below include the next number up.
  const std::string text = "league 4\nversion 999999999\nboard 1 2:250/10 " + KeyA + " North\n";
  const std::string body = RosterBroadcastBody(text);
  EXPECT_EQ(body, "tolvex-league-roster 1\n" + text);
  EXPECT_TRUE(IsRosterBroadcast(body));
  EXPECT_FALSE(IsRosterBroadcast("tolvex-league-packet 1\n"));
  EXPECT_FALSE(IsRosterBroadcast(text));
  std::string why;
  std::optional<std::string> inside = RosterTextOfBroadcast(body, why);
  ASSERT_TRUE(inside) << why;
  EXPECT_EQ(*inside, text);
  std::optional<Roster> roster = ReadRoster(*inside, why);
  ASSERT_TRUE(roster) << why;
  EXPECT_EQ(roster->Version, 999999999u);
  // A last line without its line feed gets one, so that the signature line stands alone.
  EXPECT_EQ(RosterBroadcastBody("league 4"), "tolvex-league-roster 1\nleague 4\n");
  // A bare roster without the heading line is refused here, not passed through.
  EXPECT_FALSE(RosterTextOfBroadcast(text, why));
}

TEST(LeagueRoster, RostersOutOfFormAreRefusedWithTheirLine) {
  struct Case {
    std::string Text;
    const char* Why;
  };
  // Apart from the missing league line, each reason begins with the line number counted from 1.
  // The short key has 62 digits, and the 41-byte name is one past the limit. A repeated board
  // number is refused even with another address and key, and the line named is the second one.
  const Case cases[] = {
      {"board 1 1:1/1 " + KeyA + " A\n", "no league line"},
      {"league 1\nleague 2\n", "line 2: league is not one number from 1 to 32767"},
      {"league 1\nboard 0 1:1/1 " + KeyA + " A\n",
       "line 2: the board's number is not from 1 to 32767"},
      {"league 1\nboard 1 1:1 " + KeyA + " A\n",
       "line 2: the address is not zone:net/node or zone:net/node.point"},
      {"league 1\nboard 1 0:1/1 " + KeyA + " A\n",
       "line 2: the address is not zone:net/node or zone:net/node.point"},
      {"league 1\nboard 1 1:1/1 " + KeyA.substr(2) + " A\n",
       "line 2: the key is not 64 hex digits"},
      {"league 1\nboard 1 1:1/1 " + KeyA + "\n",
       "line 2: the name is empty or longer than 40 bytes"},
      {"league 1\nboard 1 1:1/1 " + KeyA + " " + std::string(41, 'n') + "\n",
       "line 2: the name is empty or longer than 40 bytes"},
      {"league 1\nboard 1 1:1/1 " + KeyA + " A\nboard 1 1:1/2 " + KeyB + " B\n",
       "line 3: board 1 twice"},
      {"league 1\nboard 1 1:1/1 " + KeyA + " A\x1b[2J\n", "line 2: a control character"},
      {"league 1\nnode 1\n", "line 2: neither a league, a version nor a board line"},
      {"league 1\nversion 2\nversion 3\n", "line 3: version is not one number from 1 to 999999999"},
      {"league 1\nversion 0\n", "line 2: version is not one number from 1 to 999999999"},
      {"league 1\nversion 1000000000\n", "line 2: version is not one number from 1 to 999999999"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ReadRoster(c.Text, why)) << c.Text;
    EXPECT_EQ(why, c.Why) << c.Text;
  }
}

}  // namespace
