// The player file shared by all nodes, tolvex.dat: its 80-byte records in standings order, the
// admission of the caller with the month roll-over that crowns the champion (ruzazor.dat), and
// the storing of a game's score. The record's format and the values shared with the other
// modules are in door/records/player_state.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/records/player_state.h"

// Runs body under the shared files' lock (exclusive, or shared with other readers); the wait for
// it is the caller's to see, and a lock that cannot be had ends the door with its error.
void LockSharedFiles(bool exclusive, const std::function<void()>& body);

void AdmitPlayer();
void StoreScore();
// Puts the values of door/records/player_state.h, and what this module remembers of the caller's
// record, back to their program-start values, so that a second visit in the same process
// starts from nothing the first one read.
void ResetPlayerState();

// The records of a player file: one per whole 80 bytes, at most 99, a field's length byte
// taken only as far as the field reaches.
std::vector<PlayerRecord> ReadPlayerRecords(std::string_view bytes);
// The 80 bytes of a record: its Stored bytes, or its fields when it has none.
std::string WritePlayerRecord(const PlayerRecord& record);
// The player file's bytes for a table.
std::string PlayerFileText(const std::vector<PlayerRecord>& table);
// The champion file that crowns the leader: the name made harmless and the score with its
// thousands separators, two CR LF lines.
std::string ChampionFileText(const PlayerRecord& leader);
// A record's MonthScore by the number rule, held within 32 bits.
std::int32_t ScoreOf(const PlayerRecord& record);
// The player's name as the standings show it: the record's name, less the blank before a
// one-word name that records written before such names were stored alone hold.
std::string PlayerNameOf(const PlayerRecord& record);

// The champion and the standings as one moment of the shared files shows them: the champion
// of the file, or the placeholder before the first roll-over; no players when the player file
// cannot be read.
struct Standings {
  ChampionRecord Champion;
  std::optional<std::vector<PlayerRecord>> Players;
};
Standings ReadStandings();
