// The league table's rules and its file. The newest month of any packet is the league's
// month; a packet of an earlier month still replaces its board's packet of that month while the
// table keeps it, so that a board whose clock is a few minutes behind closes the month it ended
// with its last packet, and the champion is the same on every board.
#include "door/league/league_table.h"

#include <algorithm>
#include <cstddef>

namespace {

// LeagueTableText writes this line first and ReadLeagueTable compares it whole, so a change to the
// format needs a new number here.
constexpr std::string_view TableVersionLine = "tolvex-league-table 1";

// Highest score first, then the lower board number, then the name. std::sort does not keep equal
// elements in order, so without the last two rules a tie could give different champions on
// different boards. With 500 points each, board 3 ranks before board 7.
bool RanksBefore(const RankedPlayer& a, const RankedPlayer& b) {
  if (a.Player.Score != b.Player.Score) return a.Player.Score > b.Player.Score;
  if (a.Board != b.Board) return a.Board < b.Board;
  return a.Player.Name < b.Player.Name;
}

// Gathers the players of one month from the boards' packets. A month that no packet has gives an
// empty list.
std::vector<RankedPlayer> RankedPlayersOf(const LeagueTable& table, int monthKey) {
  std::vector<RankedPlayer> players;
  for (const LeaguePacket& packet : table.Entries) {
    if (packet.Month.Key() != monthKey) continue;
    for (const LeaguePlayer& player : packet.Players) players.push_back({player, packet.Board});
  }
  std::sort(players.begin(), players.end(), RanksBefore);
  return players;
}

// Gives -1 for a table without packets, which callers test before they use the key as a month.
int NewestMonthKey(const LeagueTable& table) {
  int newest = -1;
  for (const LeaguePacket& packet : table.Entries) newest = std::max(newest, packet.Month.Key());
  return newest;
}

std::optional<std::uint64_t> TableNumber(std::string_view text) {
  // Nineteen digits stay below the largest 64-bit unsigned value, so the sum needs no overflow
  // check.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

// The order of the checks matters: a packet is tested for replay, then for age, and the table
// changes only after both. A refused packet therefore leaves the table as it was, its board's
// sequence number included.
ApplyOutcome ApplyPacket(LeagueTable& table, const LeaguePacket& packet) {
  auto applied = table.Applied.find(packet.Board);
  // An equal number is refused too, so the same packet delivered twice counts once.
  if (applied != table.Applied.end() && packet.Sequence <= applied->second)
    return ApplyOutcome::Replayed;
  int newest = NewestMonthKey(table);
  // The month before the newest is still taken. Keys run on across the year's end: January 2031 is
  // 24372 and December 2030 is 24371, one apart.
  if (newest >= 0 && packet.Month.Key() < newest - 1) return ApplyOutcome::Stale;
  // This record outlives the packet: when the entry is dropped below as too old, its sequence
  // number still refuses a replay.
  table.Applied[packet.Board] = packet.Sequence;
  auto same = std::find_if(table.Entries.begin(), table.Entries.end(), [&](const LeaguePacket& p) {
    return p.Board == packet.Board && p.Month.Key() == packet.Month.Key();
  });
  // A board's later packet replaces its earlier one of the same month whole, so players missing
  // from the new packet disappear from the standings.
  if (same != table.Entries.end()) {
    *same = packet;
  } else {
    table.Entries.push_back(packet);
  }
  // A packet of a new month moves the window on: with February and March in the table, one of
  // April drops February and keeps March as the month that gives the champion.
  newest = std::max(newest, packet.Month.Key());
  std::erase_if(table.Entries, [&](const LeaguePacket& p) { return p.Month.Key() < newest - 1; });
  // Sorted by month and board, so the order of the entries does not depend on the order in which
  // packets arrived.
  std::sort(table.Entries.begin(), table.Entries.end(),
            [](const LeaguePacket& a, const LeaguePacket& b) {
              if (a.Month.Key() != b.Month.Key()) return a.Month.Key() < b.Month.Key();
              return a.Board < b.Board;
            });
  return ApplyOutcome::Applied;
}

std::string LeagueTableText(const LeagueTable& table) {
  std::string text = std::string(TableVersionLine) + "\n";
  text += "sequence " + std::to_string(table.OwnSequence) + "\n";
  for (const auto& [board, sequence] : table.Applied)
    text += "applied " + std::to_string(board) + " " + std::to_string(sequence) + "\n";
  for (const auto& [board, name] : table.BoardNames)
    text += "name " + std::to_string(board) + " " + EscapedName(name) + "\n";
  // PacketBody ends with "end" and a line feed, which is how ReadLeagueTable finds where each
  // packet stops.
  for (const LeaguePacket& packet : table.Entries) text += "packet\n" + PacketBody(packet);
  return text;
}

// Reads what LeagueTableText writes. The first two lines have fixed places, and the rest may come
// in any order. One bad line refuses the whole table, so a caller never gets half of it.
std::optional<LeagueTable> ReadLeagueTable(std::string_view text, std::string& why) {
  LeagueTable table;
  auto refuse = [&](std::string reason) -> std::optional<LeagueTable> {
    why = std::move(reason);
    return std::nullopt;
  };
  auto takeLine = [&]() {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
  };
  if (takeLine() != TableVersionLine) return refuse("not a league table of version 1");
  std::string_view line = takeLine();
  std::optional<std::uint64_t> own =
      line.substr(0, 9) == "sequence " ? TableNumber(line.substr(9)) : std::nullopt;
  if (!own) return refuse("no sequence line");
  table.OwnSequence = *own;
  while (!text.empty()) {
    line = takeLine();
    std::size_t blank = line.find(' ');
    std::string_view keyword = line.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    std::size_t second = rest.find(' ');
    std::optional<std::uint64_t> board = TableNumber(rest.substr(0, second));
    std::string_view value = second == std::string_view::npos ? "" : rest.substr(second + 1);
    // The number and the value are tested in the condition, so a known keyword with a bad value
    // falls through to the refusal at the end.
    if (keyword == "applied" && board && TableNumber(value)) {
      table.Applied[static_cast<int>(*board)] = *TableNumber(value);
    } else if (keyword == "name" && board && UnescapedName(value, 4 * MostNameBytes)) {
      table.BoardNames[static_cast<int>(*board)] = *UnescapedName(value, 4 * MostNameBytes);
    } else if (line == "packet") {
      std::size_t end = text.find("\nend\n");
      if (end == std::string_view::npos) return refuse("a packet without its end");
      // The 5 is the length of "\nend\n": the packet's body must include its last line feed, and
      // reading goes on right after it. On failure why already holds ReadPacketBody's reason.
      std::optional<LeaguePacket> packet = ReadPacketBody(text.substr(0, end + 5), why);
      if (!packet) return std::nullopt;
      table.Entries.push_back(*packet);
      text = text.substr(end + 5);
    } else {
      return refuse("a line out of form: " + std::string(line.substr(0, 40)));
    }
  }
  return table;
}

// Ranks the newest month's players and boards and takes the champion from the month before. The
// champion is worked out from that month's players, not from the packets' own Champion field.
LeagueStandings RankLeague(const LeagueTable& table) {
  LeagueStandings standings;
  int newest = NewestMonthKey(table);
  if (newest < 0) return standings;
  standings.Empty = false;
  standings.Month = MonthOfKey(newest);
  standings.Players = RankedPlayersOf(table, newest);
  std::vector<RankedPlayer> closed = RankedPlayersOf(table, newest - 1);
  if (!closed.empty()) standings.Champion = closed.front();
  for (const LeaguePacket& packet : table.Entries) {
    if (packet.Month.Key() != newest) continue;
    // Best starts at 0, which is what a board without players keeps.
    RankedBoard board{packet.Board, 0, packet.Players.size()};
    for (const LeaguePlayer& player : packet.Players)
      board.Best = std::max(board.Best, player.Score);
    standings.Boards.push_back(board);
  }
  std::sort(standings.Boards.begin(), standings.Boards.end(),
            [](const RankedBoard& a, const RankedBoard& b) {
              // A board with players ranks before one without, even when its best score is also 0.
              if ((a.Players > 0) != (b.Players > 0)) return a.Players > 0;
              if (a.Best != b.Best) return a.Best > b.Best;
              return a.Board < b.Board;
            });
  return standings;
}

// Falls back on the number, so a board whose name the table does not hold can still be listed.
std::string BoardNameOf(const LeagueTable& table, int board) {
  auto name = table.BoardNames.find(board);
  if (name != table.BoardNames.end()) return name->second;
  return "Board " + std::to_string(board);
}
