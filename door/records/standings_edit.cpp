// The standings' edits: plain changes of a table of records, kept in standings order, and the
// reading and composing of the shared files around them. The locking and the rewrites are the
// tool's, with the store's own operations (WithFileLock, ReplaceFile).
#include "door/records/standings_edit.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "door/records/player_state.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"

namespace {

// The champion file is two lines; a longer one is read this far, as the door reads it.
constexpr std::size_t ChampionFileMost = 64 * 1024;

std::vector<PlayerRecord>::iterator FindPlayer(std::vector<PlayerRecord>& table,
                                               std::string_view name) {
  return std::find_if(table.begin(), table.end(),
                      [&](const PlayerRecord& record) { return record.Name == name; });
}

// An mm-dd-yyyy date as yyyymmdd, which orders dates; 0 for one that cannot be read.
long long DateOrder(const std::string& date) {
  if (date.size() != 10) return 0;
  return NumberOf(date.substr(6, 4)) * 10000 + NumberOf(date.substr(0, 2)) * 100 +
         NumberOf(date.substr(3, 2));
}

// Puts the record back into the table before the first record whose score it equals or beats,
// as a store places the caller's record.
void PlaceByScore(std::vector<PlayerRecord>& table, PlayerRecord record) {
  const std::int32_t score = ScoreOf(record);
  auto place = std::find_if(table.begin(), table.end(),
                            [&](const PlayerRecord& other) { return score >= ScoreOf(other); });
  table.insert(place, std::move(record));
}

}  // namespace

int ReadStandingsFiles(StandingsFiles& files) {
  files = StandingsFiles();
  std::optional<std::string> bytes = ReadFileStart(PlayerFileName, SIZE_MAX);
  if (!bytes && errno != ENOENT) return errno;
  if (bytes) {
    files.Players = ReadPlayerRecords(*bytes);
    files.Unused = bytes->substr(files.Players.size() * RecordSize);
  }
  std::optional<std::string> champion = ReadFileStart(ChampionFileName, ChampionFileMost);
  if (!champion && errno != ENOENT) return errno;
  if (champion) {
    std::vector<std::string> lines = SplitTextLines(*champion);
    if (!lines.empty()) files.Champion = ChampionRecord{LineAt(lines, 1), LineAt(lines, 2)};
  }
  return 0;
}

Standings StandingsOf(const StandingsFiles& files) {
  Standings standings;
  standings.Champion = files.Champion.value_or(ChampionRecord{"The Champion", "1,000,000"});
  standings.Players = std::vector<PlayerRecord>(
      files.Players.begin(), files.Players.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                         files.Players.size(), MostPlayers)));
  return standings;
}

bool RemovePlayer(std::vector<PlayerRecord>& table, std::string_view name) {
  auto found = FindPlayer(table, name);
  if (found == table.end()) return false;
  table.erase(found);
  return true;
}

RenameOutcome RenamePlayer(std::vector<PlayerRecord>& table, std::string_view from,
                           std::string_view to, bool merge) {
  auto source = FindPlayer(table, from);
  if (source == table.end()) return RenameOutcome::NoSuchPlayer;
  if (from == to) return RenameOutcome::Renamed;
  auto target = FindPlayer(table, to);
  if (target == table.end()) {
    source->Name = std::string(to.substr(0, NameCapacity));
    source->Stored.clear();
    return RenameOutcome::Renamed;
  }
  if (!merge) return RenameOutcome::NameTaken;
  PlayerRecord joined = *target;
  const long long score = static_cast<long long>(ScoreOf(*source)) + ScoreOf(*target);
  joined.MonthScore = std::to_string(std::clamp<long long>(score, -999999999, INT32_MAX));
  for (std::size_t day = 0; day < joined.Days.size() && day < source->Days.size(); ++day) {
    if (source->Days[day] == 'X') joined.Days[day] = 'X';
  }
  if (DateOrder(source->LastPlayed) > DateOrder(joined.LastPlayed))
    joined.LastPlayed = source->LastPlayed;
  joined.Stored.clear();
  const std::string targetName = target->Name;
  RemovePlayer(table, from);
  RemovePlayer(table, targetName);
  PlaceByScore(table, std::move(joined));
  return RenameOutcome::Merged;
}
