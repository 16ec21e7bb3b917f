// The player file's format and the caller's player values that other modules read: the record
// and its capacities, the shared files' names, and the per-visit values of the admission and
// the store. A data header: values and types only, readable from any folder.
#pragma once

#include <cstddef>
#include <string>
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
// The caller's name as the file holds it: first name, a blank, last name, cut to 25; a caller
// without a first name (a one-word alias) has the last name alone.
extern std::string RecordName;
// The caller has a record that StoreScore updates.
extern bool HasRecord;
// The caller's day marks as last read or written; a chosen make-up day is marked here.
extern std::string CallerDays;
// A make-up day was chosen during this visit.
extern bool MakeUpChosen;
