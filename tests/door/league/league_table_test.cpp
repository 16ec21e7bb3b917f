// The league table: packets applied in any order give one table, replays and closed months are
// turned away, the month's turn closes the month before with its champion, and the table's file
// reads back whole.
#include "door/league/league_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

LeaguePacket Packet(int board, std::uint64_t sequence, LeagueMonth month,
                    std::vector<LeaguePlayer> players) {
  LeaguePacket packet;
  packet.League = 5;
  packet.Board = board;
  packet.Sequence = sequence;
  packet.Month = month;
  packet.Players = std::move(players);
  return packet;
}

std::vector<std::string> RankedNames(const LeagueTable& table) {
  std::vector<std::string> names;
  for (const RankedPlayer& player : RankLeague(table).Players)
    names.push_back(player.Player.Name + "@" + std::to_string(player.Board));
  return names;
}

TEST(LeagueTable, AnyOrderOfThePacketsGivesTheSameTable) {
  const LeagueMonth january{2027, 1};
  const LeagueMonth february{2027, 2};
  std::vector<LeaguePacket> packets = {
      Packet(1, 1, january, {{"ANN", 300, 2}, {"BOB", 100, 1}}),
      Packet(2, 1, january, {{"CID", 300, 3}}),
      Packet(1, 2, january, {{"ANN", 900, 3}, {"BOB", 100, 1}}),
      // Board 2's clock turns the month first; board 1's last January packet comes after it.
      Packet(2, 2, february, {{"CID", 50, 1}}),
      Packet(1, 3, january, {{"ANN", 950, 4}, {"BOB", 120, 2}}),
      Packet(3, 7, february, {{"DOT", 50, 1}, {"EVE", 70, 1}}),
      Packet(1, 4, february, {}),
  };
  // Every interleaving of the boards' packets, each board's own in the order it sent them.
  std::vector<int> boards;
  for (const LeaguePacket& packet : packets) boards.push_back(packet.Board);
  std::sort(boards.begin(), boards.end());
  std::string first;
  int orders = 0;
  do {
    LeagueTable table;
    std::map<int, std::size_t> sent;
    for (int board : boards) {
      std::size_t seen = 0;
      for (const LeaguePacket& packet : packets) {
        if (packet.Board != board) continue;
        if (seen++ == sent[board]) {
          EXPECT_EQ(ApplyPacket(table, packet), ApplyOutcome::Applied);
          break;
        }
      }
      ++sent[board];
    }
    std::string text = LeagueTableText(table);
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
    ++orders;
  } while (std::next_permutation(boards.begin(), boards.end()));
  EXPECT_GT(orders, 100);

  LeagueTable table;
  for (const LeaguePacket& packet : packets) ApplyPacket(table, packet);
  LeagueStandings standings = RankLeague(table);
  EXPECT_EQ(MonthText(standings.Month), "2027-02");
  EXPECT_EQ(RankedNames(table), (std::vector<std::string>{"EVE@3", "CID@2", "DOT@3"}));
  // January's champion is the top of the month's last packets: ANN's 950, not her 900.
  ASSERT_TRUE(standings.Champion);
  EXPECT_EQ(standings.Champion->Player.Name, "ANN");
  EXPECT_EQ(standings.Champion->Player.Score, 950);
  // Boards by their best player; board 1 sent no February player and comes last.
  ASSERT_EQ(standings.Boards.size(), 3u);
  EXPECT_EQ(standings.Boards[0].Board, 3);
  EXPECT_EQ(standings.Boards[1].Board, 2);
  EXPECT_EQ(standings.Boards[2].Board, 1);
  EXPECT_EQ(standings.Boards[0].Best, 70);
}

TEST(LeagueTable, ReplaysAndClosedMonthsAreTurnedAway) {
  LeagueTable table;
  EXPECT_EQ(ApplyPacket(table, Packet(1, 5, {2027, 3}, {{"ANN", 10, 1}})), ApplyOutcome::Applied);
  EXPECT_EQ(ApplyPacket(table, Packet(1, 5, {2027, 3}, {{"ANN", 99, 1}})), ApplyOutcome::Replayed);
  EXPECT_EQ(ApplyPacket(table, Packet(1, 4, {2027, 3}, {{"ANN", 99, 1}})), ApplyOutcome::Replayed);
  EXPECT_EQ(ApplyPacket(table, Packet(2, 1, {2027, 2}, {{"BOB", 5, 1}})), ApplyOutcome::Applied);
  EXPECT_EQ(ApplyPacket(table, Packet(2, 2, {2027, 1}, {{"BOB", 5, 1}})), ApplyOutcome::Stale);
  EXPECT_EQ(RankedNames(table), (std::vector<std::string>{"ANN@1"}));
  EXPECT_EQ(RankLeague(table).Players[0].Player.Score, 10);
  // A month two on drops the months before the one it closes.
  EXPECT_EQ(ApplyPacket(table, Packet(2, 3, {2027, 5}, {{"BOB", 1, 1}})), ApplyOutcome::Applied);
  EXPECT_EQ(table.Entries.size(), 1u);
  EXPECT_FALSE(RankLeague(table).Champion);
}

TEST(LeagueTable, TheFileReadsBackAndRefusesWhatIsOutOfForm) {
  LeagueTable table;
  table.OwnSequence = 12;
  table.BoardNames = {{1, "Alpha <BBS>"}, {2, "Beta"}};
  ApplyPacket(table, Packet(1, 3, {2027, 1}, {{"ANN", 10, 1}}));
  ApplyPacket(table, Packet(2, 8, {2027, 1}, {{"B B", 20, 2}}));
  std::string text = LeagueTableText(table);
  std::string why;
  std::optional<LeagueTable> read = ReadLeagueTable(text, why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(LeagueTableText(*read), text);
  EXPECT_EQ(read->Applied.at(2), 8u);
  EXPECT_EQ(BoardNameOf(*read, 1), "Alpha <BBS>");
  EXPECT_EQ(BoardNameOf(*read, 9), "Board 9");

  EXPECT_FALSE(ReadLeagueTable(text.substr(0, text.size() - 4), why));
  EXPECT_EQ(why, "a packet without its end");
  EXPECT_FALSE(ReadLeagueTable("tolvex-league-table 2\n", why));
  EXPECT_FALSE(ReadLeagueTable(text + "stray\n", why));
  EXPECT_EQ(why, "a line out of form: stray");
}

}  // namespace
