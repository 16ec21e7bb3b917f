// The player file: admission, the month roll-over and the store, each a read-modify-write of
// the shared files under one exclusive lock; and the reading of the standings for the screens.
//
// The lock is a POSIX record lock (fcntl) on a file of its own, tolvex.lck, which nothing ever
// renames or removes. Every rewrite of tolvex.dat puts a new file, a new inode, in the old one's
// place: a lock on tolvex.dat itself would stay with the old inode, so a node that waited on it
// would wake holding a lock on a file nobody uses any more, read the old standings and undo the
// store that had just been made. A record lock, unlike flock, is honoured by network file
// systems, so nodes on several machines sharing the door's directory exclude one another too.
//
// A table holds one month, which its records' dates carry as (year, month), never the month
// alone. An admission or a store whose clock finds a record of an earlier month rolls the table
// over first, under the same lock; a node whose clock is still in a month before the table's
// (a clock behind the others, or set back) counts its step in the table's month, on its first
// day, and never writes a record of its own month into the table. So a roll-over only ever
// follows a record of an earlier month.
#include "door/records/player_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

#include "door/board/game_state.h"
#include "door/caller/clock_texts.h"
#include "door/caller/door_values.h"
#include "door/caller/file_error_end.h"
#include "door/caller/lock_wait.h"
#include "door/caller/terminal_output.h"
#include "door/records/player_state.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"

std::vector<PlayerRecord> PlayerTable;
std::string RecordName;
bool HasRecord = false;
std::string CallerDays;
bool MakeUpChosen = false;

namespace {

// Offsets of the length bytes, and the capacities, of the record's four fields.
constexpr std::size_t NameAt = 0;
constexpr std::size_t LastPlayedAt = 26;
constexpr std::size_t LastPlayedCapacity = 10;
constexpr std::size_t MonthScoreAt = 37;
constexpr std::size_t MonthScoreCapacity = 10;
constexpr std::size_t DaysAt = 48;

// The champion file is two lines of a name and a score; a longer one is read this far.
constexpr std::size_t ChampionFileMost = 64 * 1024;

// The stored range of a score: ten characters hold every 32-bit score down to -999999999.
constexpr std::int32_t LowestStoredScore = -999999999;

// The score the caller's record held when this node last read or wrote it: what the caller's
// running score already counts of the file.
std::int32_t StoredScore = 0;
// The month of the table that CallerDays was read from, as MonthKeyOf gives it: a make-up day
// chosen in it is marked only in that month's table.
long long CallerDaysMonth = -1;

std::string FieldOf(std::string_view record, std::size_t at, std::size_t capacity) {
  std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(record[at]), capacity);
  return std::string(record.substr(at + 1, length));
}

void PutField(std::string& bytes, std::size_t at, std::size_t capacity, std::string_view text) {
  std::size_t length = std::min(text.size(), capacity);
  bytes[at] = static_cast<char>(length);
  bytes.replace(at + 1, length, text.substr(0, length));
}

// The record's 80 bytes after bytes: as read while the record is unchanged, else its fields.
void AppendPlayerRecord(std::string& bytes, const PlayerRecord& record) {
  if (record.Stored.size() == RecordSize) {
    bytes += record.Stored;
    return;
  }
  std::size_t start = bytes.size();
  bytes.resize(start + RecordSize, '\0');
  PutField(bytes, start + NameAt, NameCapacity, record.Name);
  PutField(bytes, start + LastPlayedAt, LastPlayedCapacity, record.LastPlayed);
  PutField(bytes, start + MonthScoreAt, MonthScoreCapacity, record.MonthScore);
  PutField(bytes, start + DaysAt, DayCount, record.Days);
}

std::int32_t ScoreValue(std::string_view text) {
  return static_cast<std::int32_t>(std::clamp<long long>(NumberOf(text), INT32_MIN, INT32_MAX));
}

// The current day number, 1 to 31, from DateText.
std::size_t DayNumber() {
  return static_cast<std::size_t>(
      std::clamp<long long>(NumberOf(CharactersOf(DateText, 4, 5)), 1, 31));
}

// The number that a run of decimal digits writes, or nothing when it is empty or holds
// anything else (a sign, a blank).
std::optional<long long> DigitsValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char character : text) {
    if (character < '0' || character > '9') return std::nullopt;
    value = value * 10 + (character - '0');
  }
  return value;
}

// The year and month of an mm-dd-yyyy date as one number that grows with time (12 × year +
// month − 1), or nothing for a date that cannot be read. A record with such a date (another
// program's, or a damaged one) is kept as it is: it must not start a roll-over that would
// throw the whole month's standings away.
std::optional<long long> MonthKeyOf(std::string_view date) {
  if (date.size() != 10) return std::nullopt;
  std::optional<long long> month = DigitsValue(date.substr(0, 2));
  std::optional<long long> year = DigitsValue(date.substr(6, 4));
  if (!month || !year || *month < 1 || *month > 12) return std::nullopt;
  return *year * 12 + *month - 1;
}

// The month that the table holds: the latest of its records' months.
std::optional<long long> TableMonth() {
  std::optional<long long> latest;
  for (const PlayerRecord& record : PlayerTable) {
    std::optional<long long> month = MonthKeyOf(record.LastPlayed);
    if (month && (!latest || *month > *latest)) latest = month;
  }
  return latest;
}

// The table belongs to a month that has ended by this node's clock: a record of an earlier
// month is in it. Records of one table share their month; in a file that an older program
// left with several, the earliest month decides, as the first such record did there.
bool TableHasEnded() {
  std::optional<long long> today = MonthKeyOf(DateText);
  return today &&
         std::any_of(PlayerTable.begin(), PlayerTable.end(), [&](const PlayerRecord& record) {
           std::optional<long long> month = MonthKeyOf(record.LastPlayed);
           return month && *month < *today;
         });
}

// A node whose clock is still in a month before the table's counts in the table's month: its
// date becomes that month's first day, the earliest moment the table can stand for, so that
// what it stores carries a date of the table's month and marks a day that has begun.
void CountInTableMonth() {
  std::optional<long long> table = TableMonth();
  std::optional<long long> today = MonthKeyOf(DateText);
  if (!table || !today || *table <= *today) return;
  char date[48];
  std::snprintf(date, sizeof date, "%02lld-01-%04lld", *table % 12 + 1, *table / 12);
  DateText = date;
}

PlayerRecord FreshRecord(const std::string& date) {
  PlayerRecord record;
  record.Name = RecordName;
  record.LastPlayed = date;
  record.MonthScore = "0";
  record.Days = std::string(DayCount, 'O');
  return record;
}

// Rewrites one of the standings' files. A file that the sysop made read-only (chmod a-w, to
// freeze the standings) is refused as the file error it is and left as it was. The old file's
// bytes from keptFrom on, when given, follow the content.
void ReplaceOrStop(const std::string& path, std::string_view content,
                   std::optional<std::uint64_t> keptFrom = std::nullopt) {
  Replacement how;
  how.WritableOnly = true;
  how.KeepOldFrom = keptFrom;
  if (int error = ReplaceFile(path, content, how)) EndForFileError(error, path);
}

// The first bytes of the player file, at most most of them; a file that cannot be read
// (something other than a regular file among them) is fatal, a missing one is nothing.
std::optional<std::string> ReadPlayerBytes(std::size_t most) {
  std::optional<std::string> bytes = ReadSharedFileStart(PlayerFileName, most);
  if (!bytes && errno != ENOENT) EndForFileError(errno, PlayerFileName);
  return bytes;
}

std::optional<std::vector<PlayerRecord>> ReadPlayerFile(std::size_t most) {
  std::optional<std::string> bytes = ReadPlayerBytes(most);
  if (!bytes) return std::nullopt;
  return ReadPlayerRecords(*bytes);
}

// Marks the days that marks has played in days as well, leaving its other letters.
void MarkPlayedDays(std::string& days, std::string_view marks) {
  for (std::size_t day = 0; day < days.size() && day < marks.size(); ++day)
    if (marks[day] == 'X') days[day] = 'X';
}

// The roll-over: the leader of the month that ended becomes the champion, and the new month
// starts with the caller alone. The champion is written first, so that a crash between the two
// rewrites leaves the old table, whose next admission crowns the same leader again. The leader
// is a copy: the table it came from is replaced here.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the copy outlives the table.
void RollMonthOver(PlayerRecord leader) {
  ReplaceOrStop(ChampionFileName, ChampionFileText(leader));
  PlayerTable = {FreshRecord(DateText)};
  ReplaceOrStop(PlayerFileName, PlayerFileText(PlayerTable));
  HasRecord = true;
  GameState.SavedScoreText = "0";
  CallerDays = std::string(DayCount, 'O');
  CallerDaysMonth = MonthKeyOf(DateText).value_or(-1);
  StoredScore = 0;
}

// The caller's name as the record holds it: the first name, a blank and the last name, or the
// one name alone when the first is empty (a one-word alias), cut to the field.
std::string RecordNameOfCaller() {
  std::string name = CallerInfo.FirstName.empty()
                         ? CallerInfo.LastName
                         : CallerInfo.FirstName + " " + CallerInfo.LastName;
  return name.substr(0, NameCapacity);
}

// The caller's record: its name is the caller's, or the caller's one name after the blank that
// an empty first name used to leave before it, as records written before one-word names were
// stored alone hold it (cut to the field, so a long one-word name lost its last character).
bool IsCallersRecord(const PlayerRecord& record) {
  return record.Name == RecordName || record.Name == (" " + RecordName).substr(0, NameCapacity);
}

void FindCaller() {
  CallerDaysMonth = MonthKeyOf(DateText).value_or(-1);
  for (const PlayerRecord& record : PlayerTable) {
    if (IsCallersRecord(record)) {
      HasRecord = true;
      StoredScore = ScoreOf(record);
      GameState.SavedScoreText = std::to_string(StoredScore);
      CallerDays = record.Days;
      GameState.AlreadyPlayedToday = CallerDays[DayNumber() - 1] == 'X';
      return;
    }
  }
  HasRecord = false;
  GameState.SavedScoreText = "0";
  StoredScore = 0;
}

// The records in standings order with the caller's record, the one in slot own, placed: before
// the first record that the new score equals or beats, unless the walk meets the caller's own
// slot first. The records are moved, not copied: a store does this with the whole table under
// the lock.
std::vector<PlayerRecord> PlaceInStandings(std::vector<PlayerRecord> slots, std::size_t own,
                                           std::int32_t score) {
  const PlayerRecord caller = slots[own];
  std::vector<PlayerRecord> standings;
  standings.reserve(slots.size() + 1);
  bool written = false;
  for (std::size_t i = 0; i < slots.size();) {
    if (!written && score >= ScoreOf(slots[i])) {
      standings.push_back(caller);
      written = true;
      continue;
    }
    if (i == own && written) {
      ++i;
      continue;
    }
    if (i == own) written = true;
    standings.push_back(std::move(slots[i]));
    ++i;
  }
  return standings;
}

// A shared file for the screens: missing or unreadable is nothing to show, but something other
// than a regular file in its place is the file error it is.
std::optional<std::string> ReadSharedFile(const char* path, std::size_t most) {
  std::optional<std::string> bytes = ReadSharedFileStart(path, most);
  if (!bytes && (errno == EINVAL || errno == EISDIR)) EndForFileError(errno, path);
  return bytes;
}

void TellScoreNotKept() {
  const std::string message =
      "Sorry, 99 players this month fill the standings: your score was not kept.";
  SendText(EscPrefix + "0;31;47m" + EscPrefix + "22;4H" + message);
  Delay(2500);
  SendText(EscPrefix + "0;30;47m" + EscPrefix + "22;4H" + std::string(message.size(), ' '));
}

}  // namespace

std::vector<PlayerRecord> ReadPlayerRecords(std::string_view bytes) {
  std::vector<PlayerRecord> records;
  records.reserve(std::min<std::size_t>(bytes.size() / RecordSize, MostPlayers));
  for (std::size_t at = 0; at + RecordSize <= bytes.size() && records.size() < MostPlayers;
       at += RecordSize) {
    std::string_view stored = bytes.substr(at, RecordSize);
    PlayerRecord& record = records.emplace_back();
    record.Name = FieldOf(stored, NameAt, NameCapacity);
    record.LastPlayed = FieldOf(stored, LastPlayedAt, LastPlayedCapacity);
    record.MonthScore = FieldOf(stored, MonthScoreAt, MonthScoreCapacity);
    record.Days = FieldOf(stored, DaysAt, DayCount);
    record.Days.resize(DayCount, 'O');
    record.Stored = std::string(stored);
  }
  return records;
}

std::string WritePlayerRecord(const PlayerRecord& record) {
  std::string bytes;
  AppendPlayerRecord(bytes, record);
  return bytes;
}

std::string ChampionFileText(const PlayerRecord& leader) {
  std::string score = std::to_string(ScoreOf(leader));
  FormatThousands(score);
  return HarmlessText(PlayerNameOf(leader)) + "\r\n" + score + "\r\n";
}

std::string PlayerFileText(const std::vector<PlayerRecord>& table) {
  std::string bytes;
  bytes.reserve(table.size() * RecordSize);
  for (const PlayerRecord& record : table) AppendPlayerRecord(bytes, record);
  return bytes;
}

std::int32_t ScoreOf(const PlayerRecord& record) {
  return ScoreValue(record.MonthScore);
}

std::string PlayerNameOf(const PlayerRecord& record) {
  if (!record.Name.empty() && record.Name[0] == ' ') return record.Name.substr(1);
  return record.Name;
}

void AdmitPlayer() {
  GameState.AlreadyPlayedToday = false;
  RecordName = RecordNameOfCaller();
  // One exclusive lock from the read to the end of any rewrite: two nodes whose first callers
  // of a month come at once crown one champion, as the second reads the first one's new table.
  // The date is read once the lock is held, so that the nodes' dates follow the order of their
  // steps: one that waited across the month's turn never takes the new month's table for an
  // old one and crowns its leader.
  LockSharedFiles(true, [] {
    GetDateTexts();
    // An admission reads no more of the file than the records it can use.
    std::optional<std::vector<PlayerRecord>> table = ReadPlayerFile(MostPlayers * RecordSize);
    if (!table) {
      table = {FreshRecord(DateText)};
      ReplaceOrStop(PlayerFileName, PlayerFileText(*table));
    }
    PlayerTable = std::move(*table);
    if (TableHasEnded()) {
      RollMonthOver(PlayerTable.front());
      return;
    }
    CountInTableMonth();
    FindCaller();
  });
}

void ResetPlayerState() {
  PlayerTable.clear();
  RecordName.clear();
  HasRecord = false;
  CallerDays.clear();
  MakeUpChosen = false;
  StoredScore = 0;
}

void StoreScore() {
  std::erase(GameState.ScoreText, ',');
  std::string admittedDate = DateText;
  bool kept = true;
  // Dated once the lock is held, as the admission is: a store that waited across the month's
  // turn counts in the new month and brings no record of the old one into its table.
  LockSharedFiles(true, [&] {
    GetDateTexts();
    // The records the door keeps; what follows them in the file (more records, a piece of one)
    // is copied after the new table as it was, from file to file, never read in whole.
    std::optional<std::string> bytes = ReadPlayerBytes(MostPlayers * RecordSize);
    if (!bytes) EndForFileError(ENOENT, PlayerFileName);
    PlayerTable = ReadPlayerRecords(*bytes);
    std::optional<std::uint64_t> unusedFrom = PlayerTable.size() * RecordSize;
    // The points won since this node last saw the caller's record: applied to the record as
    // it stands now, so that a game of the same caller on another node counts as well.
    long long gain = static_cast<long long>(ScoreValue(GameState.ScoreText)) - StoredScore;
    long long daysMonth = CallerDaysMonth;
    // A game that spans the month's turn counts in the new month, after the old one's leader
    // is crowned: never in a table of two months.
    if (TableHasEnded()) {
      RollMonthOver(PlayerTable.front());
      unusedFrom.reset();
    }
    CountInTableMonth();
    std::optional<long long> month = MonthKeyOf(DateText);

    auto own = std::find_if(PlayerTable.begin(), PlayerTable.end(), IsCallersRecord);
    if (own == PlayerTable.end()) {
      if (PlayerTable.size() == MostPlayers) {
        kept = false;
        return;
      }
      // A caller without a record, or whose record went with a roll-over on another node. A
      // game begun in the month that has ended is dated by the store, so that it starts no
      // roll-over.
      bool sameMonth = MonthKeyOf(admittedDate) == month;
      PlayerTable.push_back(FreshRecord(sameMonth ? admittedDate : DateText));
      own = PlayerTable.end() - 1;
    } else {
      // A record written with the blank before a one-word name is written without it now.
      own->Name = RecordName;
      own->LastPlayed = DateText;
    }
    std::int32_t score = static_cast<std::int32_t>(
        std::clamp<long long>(ScoreOf(*own) + gain, LowestStoredScore, INT32_MAX));
    if (MakeUpChosen && month == daysMonth) MarkPlayedDays(own->Days, CallerDays);
    own->MonthScore = std::to_string(score);
    own->Days[DayNumber() - 1] = 'X';
    own->Stored.clear();
    GameState.ScoreText = own->MonthScore;
    CallerDays = own->Days;
    CallerDaysMonth = month.value_or(-1);
    HasRecord = true;
    StoredScore = score;
    auto ownSlot = static_cast<std::size_t>(own - PlayerTable.begin());
    PlayerTable = PlaceInStandings(std::move(PlayerTable), ownSlot, score);
    ReplaceOrStop(PlayerFileName, PlayerFileText(PlayerTable), unusedFrom);
  });
  if (!kept) TellScoreNotKept();
}

void LockSharedFiles(bool exclusive, const std::function<void()>& body) {
  int error = WithFileLock(
      LockFileName, exclusive,
      [&] {
        EndLockWatch();
        body();
      },
      WatchLockWait);
  if (error == ETIMEDOUT) GiveUpLockWait(LockFileName);
  if (error != 0) EndForFileError(error, LockFileName);
}

Standings ReadStandings() {
  Standings standings;
  standings.Champion = {"The Champion", "1,000,000"};
  // A shared lock: the champion and the table come from the same moment, never from either side
  // of another node's roll-over.
  LockSharedFiles(false, [&] {
    std::optional<std::string> champion = ReadSharedFile(ChampionFileName, ChampionFileMost);
    std::vector<std::string> lines =
        champion ? SplitTextLines(*champion) : std::vector<std::string>();
    if (!lines.empty()) standings.Champion = {LineAt(lines, 1), LineAt(lines, 2)};
    std::optional<std::string> bytes = ReadSharedFile(PlayerFileName, MostPlayers * RecordSize);
    if (bytes) standings.Players = ReadPlayerRecords(*bytes);
  });
  return standings;
}
