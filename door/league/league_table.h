// The league table a board keeps: the last packet applied from every board for this league
// month and the one before it, the sequence numbers applied, and the boards' names from the
// roster; and the standings it ranks from them. The table is a function of the packets alone,
// whatever order they came in, so every board that has the same packets shows the same table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/league/league_packet.h"

struct LeagueTable {
  // This board's last packet's sequence number.
  std::uint64_t OwnSequence = 0;
  // The highest sequence number applied from each board.
  std::map<int, std::uint64_t> Applied;
  std::map<int, std::string> BoardNames;
  // At most one packet a board and month, of the newest month and the one before, ordered by
  // month and board.
  std::vector<LeaguePacket> Entries;
};

enum class ApplyOutcome {
  Applied,
  // Its sequence number is not above the last applied from its board.
  Replayed,
  // Its month is before the month that the table keeps closed.
  Stale,
};
ApplyOutcome ApplyPacket(LeagueTable& table, const LeaguePacket& packet);

std::string LeagueTableText(const LeagueTable& table);
// The table's file read back, or nothing with why set.
std::optional<LeagueTable> ReadLeagueTable(std::string_view text, std::string& why);

struct RankedPlayer {
  LeaguePlayer Player;
  int Board = 0;
};
struct RankedBoard {
  int Board = 0;
  // The board's best player's score, and how many players it sent.
  std::int64_t Best = 0;
  std::size_t Players = 0;
};
struct LeagueStandings {
  // No packet has been applied yet.
  bool Empty = true;
  LeagueMonth Month;
  std::vector<RankedPlayer> Players;
  std::vector<RankedBoard> Boards;
  // The champion of the month before, from its last packets, when the table holds that month.
  std::optional<RankedPlayer> Champion;
};
// Players by score (highest first), then board number, then name; boards by their best player
// the same way.
LeagueStandings RankLeague(const LeagueTable& table);
// The board's name from the roster, or "Board N".
std::string BoardNameOf(const LeagueTable& table, int board);
