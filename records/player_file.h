// The player file shared by all nodes, tolvex.dat: its 80-byte records in standings order, the
// admission of the caller with the month roll-over that crowns the champion (ruzazor.dat), and
// the storing of a game's score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t RecordSize = 80;
// The file never holds more players than this.
inline constexpr std::size_t MostPlayers = 99;
inline constexpr std::size_t NameCapacity = 25;
inline constexpr std::size_t DayCount = 31;

inline constexpr const char* PlayerFileName = "tolvex.dat";
inline constexpr const char* ChampionFileName = "ruzazor.dat";
// Every node takes this file's lock around its read-modify-write of the shared files.
inline constexpr const char* LockFileName = "tolvex.lck";

struct PlayerRecord {
  std::string Name;        // at most 25 characters
  std::string LastPlayed;  // mm-dd-yyyy of the last stored game
  std::string MonthScore;  // the month's total, decimal without separators
  std::string Days;        // 31 letters, letter d for day d: "X" played, "O" not
  std::string Stored;      // the 80 bytes as read, written back while the record is unchanged
};

struct ChampionRecord {
  std::string ChampionName;
  std::string ChampionScore;  // with thousands separators
};

// The records of the player file as last read, slot 1 first.
extern std::vector<PlayerRecord> PlayerTable;
// The caller's name as the file holds it: first name, a blank, last name, cut to 25.
extern std::string RecordName;
// The caller has a record that StoreScore updates.
extern bool HasRecord;
// The caller's day marks as last read or written; a chosen make-up day is marked here.
extern std::string CallerDays;
// A make-up day was chosen during this visit.
extern bool MakeUpChosen;

void AdmitPlayer();
void StoreScore();

// The records of a player file: one per whole 80 bytes, at most 99, a field's length byte
// taken only as far as the field reaches.
std::vector<PlayerRecord> ReadPlayerRecords(std::string_view bytes);
// The 80 bytes of a record: its Stored bytes, or its fields when it has none.
std::string WritePlayerRecord(const PlayerRecord& record);
// A record's MonthScore by the number rule, held within 32 bits.
std::int32_t ScoreOf(const PlayerRecord& record);

// The champion and the standings as one moment of the shared files shows them: the champion
// of the file, or the placeholder before the first roll-over; no players when the player file
// cannot be read.
struct Standings {
  ChampionRecord Champion;
  std::optional<std::vector<PlayerRecord>> Players;
};
Standings ReadStandings();
