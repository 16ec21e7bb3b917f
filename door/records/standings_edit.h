// The sysop's changes to the month's standings, as the standings tool makes them under the
// shared files' lock: the two files read as one moment shows them, a player removed or renamed
// (merged with a record of the new name when asked), the month started again with or without
// crowning its leader, and the files' new content.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/player_file.h"

// The shared files as read: the table, whatever the file holds after its first 99 records
// (written back as it was), and the champion file's record when there is one.
struct StandingsFiles {
  std::vector<PlayerRecord> Players;
  std::string Unused;
  std::optional<ChampionRecord> Champion;
};

// Reads tolvex.dat whole and ruzazor.dat; a file that is not there is empty. 0, or the error
// number of the first that cannot be read.
int ReadStandingsFiles(StandingsFiles& files);
// The standings as the screens and the bulletins show them; the placeholder champion before
// the first one is crowned.
Standings StandingsOf(const StandingsFiles& files);

// Removes the player of this name; false when there is none.
bool RemovePlayer(std::vector<PlayerRecord>& table, std::string_view name);

enum class RenameOutcome {
  Renamed,       // the record has the new name, in its place
  Merged,        // the two records are one, under the new name, placed by its new score
  NoSuchPlayer,  // no record has the old name
  NameTaken,     // a record has the new name, and no merge was asked for
};

// Gives the player's record the new name (at most 25 characters, NameCapacity). With merge, a
// record that already has the new name takes the old one's score and played days, and the
// later of the two dates.
RenameOutcome RenamePlayer(std::vector<PlayerRecord>& table, std::string_view from,
                           std::string_view to, bool merge);
