// The player file: admission, the month roll-over and the store, each a read-modify-write of
// the shared files under one exclusive lock; and the reading of the standings for the screens.
//
// The lock is a POSIX record lock (fcntl) on a file of its own, tolvex.lck, which nothing ever
// renames or removes. Every rewrite of tolvex.dat puts a new file, a new inode, in the old one's
// place: a lock on tolvex.dat itself would stay with the old inode, so a node that waited on it
// would wake holding a lock on a file nobody uses any more, read the old standings and undo the
// store that had just been made. A record lock, unlike flock, is honoured by network file
// systems, so nodes on several machines sharing the door's directory exclude one another too.
#include "records/player_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <functional>

#include "door/clock_texts.h"
#include "door/drop_file.h"
#include "door/terminal_output.h"
#include "game/game_state.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "records/player_state.h"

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

// The stored range of a score: ten characters hold every 32-bit score down to -999999999.
constexpr std::int32_t LowestStoredScore = -999999999;

// The score the caller's record held when this node last read or wrote it: what the caller's
// running score already counts of the file.
std::int32_t StoredScore = 0;

std::string FieldOf(std::string_view record, std::size_t at, std::size_t capacity) {
  std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(record[at]), capacity);
  return std::string(record.substr(at + 1, length));
}

void PutField(std::string& record, std::size_t at, std::size_t capacity, std::string_view text) {
  std::size_t length = std::min(text.size(), capacity);
  record[at] = static_cast<char>(length);
  record.replace(at + 1, length, text.substr(0, length));
}

std::int32_t ScoreValue(std::string_view text) {
  return static_cast<std::int32_t>(std::clamp<long long>(NumberOf(text), INT32_MIN, INT32_MAX));
}

// The current day number, 1 to 31, from DateText.
std::size_t DayNumber() {
  return static_cast<std::size_t>(
      std::clamp<long long>(NumberOf(CharactersOf(DateText, 4, 5)), 1, 31));
}

std::string MonthOf(std::string_view date) {
  return CharactersOf(date, 1, 2);
}

// Whether a date begins with a month the calendar has. A record whose date cannot be read
// (another program's, or a damaged one) is kept as it is: it must not start a roll-over that
// would throw the whole month's standings away.
bool HasMonth(std::string_view date) {
  if (date.size() < 2 || date[0] < '0' || date[0] > '9' || date[1] < '0' || date[1] > '9')
    return false;
  long long month = NumberOf(date.substr(0, 2));
  return month >= 1 && month <= 12;
}

PlayerRecord FreshRecord(const std::string& date) {
  PlayerRecord record;
  record.Name = RecordName;
  record.LastPlayed = date;
  record.MonthScore = "0";
  record.Days = std::string(DayCount, 'O');
  return record;
}

std::string WriteTable(const std::vector<PlayerRecord>& table) {
  std::string bytes;
  for (const PlayerRecord& record : table) bytes += WritePlayerRecord(record);
  return bytes;
}

void ReplaceOrStop(const std::string& path, std::string_view content) {
  if (int error = ReplaceFile(path, content)) ReportFileError(error, path);
}

// The player file's records; a file that cannot be read is fatal, a missing one is nothing.
std::optional<std::vector<PlayerRecord>> ReadPlayerFile() {
  std::optional<std::string> bytes = ReadWholeFile(PlayerFileName);
  if (!bytes && errno != ENOENT) ReportFileError(errno, PlayerFileName);
  if (!bytes) return std::nullopt;
  return ReadPlayerRecords(*bytes);
}

void LockSharedFiles(bool exclusive, const std::function<void()>& body) {
  if (int error = WithFileLock(LockFileName, exclusive, body)) ReportFileError(error, LockFileName);
}

// The roll-over: the leader of the month that ended becomes the champion, and the new month
// starts with the caller alone. The champion is written first, so that a crash between the two
// rewrites leaves the old table, whose next admission crowns the same leader again. The leader
// is a copy: the table it came from is replaced here.
void RollMonthOver(PlayerRecord leader) {
  std::string score = std::to_string(ScoreOf(leader));
  FormatThousands(score);
  ReplaceOrStop(ChampionFileName, HarmlessText(leader.Name) + "\r\n" + score + "\r\n");
  PlayerTable = {FreshRecord(DateText)};
  ReplaceOrStop(PlayerFileName, WriteTable(PlayerTable));
  HasRecord = true;
  GameState.SavedScoreText = "0";
  CallerDays = std::string(DayCount, 'O');
  StoredScore = 0;
}

void FindCaller() {
  std::string month = MonthOf(DateText);
  for (const PlayerRecord& record : PlayerTable) {
    if (HasMonth(record.LastPlayed) && MonthOf(record.LastPlayed) != month) {
      RollMonthOver(PlayerTable.front());
      return;
    }
    if (record.Name == RecordName) {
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

// The records in standings order with the caller's record placed: before the first record
// that the new score equals or beats, unless the walk meets the caller's own slot first.
std::vector<PlayerRecord> PlaceInStandings(const std::vector<PlayerRecord>& slots,
                                           const PlayerRecord& caller, std::int32_t score) {
  std::vector<PlayerRecord> standings;
  bool written = false;
  for (std::size_t i = 0; i < slots.size();) {
    if (!written && score >= ScoreOf(slots[i])) {
      standings.push_back(caller);
      written = true;
      continue;
    }
    if (slots[i].Name == RecordName && written) {
      ++i;
      continue;
    }
    standings.push_back(slots[i]);
    if (slots[i].Name == RecordName) written = true;
    ++i;
  }
  return standings;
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
  for (std::size_t at = 0; at + RecordSize <= bytes.size() && records.size() < MostPlayers;
       at += RecordSize) {
    std::string_view stored = bytes.substr(at, RecordSize);
    PlayerRecord record;
    record.Name = FieldOf(stored, NameAt, NameCapacity);
    record.LastPlayed = FieldOf(stored, LastPlayedAt, LastPlayedCapacity);
    record.MonthScore = FieldOf(stored, MonthScoreAt, MonthScoreCapacity);
    record.Days = FieldOf(stored, DaysAt, DayCount);
    record.Days.resize(DayCount, 'O');
    record.Stored = std::string(stored);
    records.push_back(std::move(record));
  }
  return records;
}

std::string WritePlayerRecord(const PlayerRecord& record) {
  if (record.Stored.size() == RecordSize) return record.Stored;
  std::string bytes(RecordSize, '\0');
  PutField(bytes, NameAt, NameCapacity, record.Name);
  PutField(bytes, LastPlayedAt, LastPlayedCapacity, record.LastPlayed);
  PutField(bytes, MonthScoreAt, MonthScoreCapacity, record.MonthScore);
  PutField(bytes, DaysAt, DayCount, record.Days);
  return bytes;
}

std::int32_t ScoreOf(const PlayerRecord& record) {
  return ScoreValue(record.MonthScore);
}

void AdmitPlayer() {
  GameState.AlreadyPlayedToday = false;
  RecordName = (CallerInfo.FirstName + " " + CallerInfo.LastName).substr(0, NameCapacity);
  // One exclusive lock from the read to the end of any rewrite: two nodes whose first callers
  // of a month come at once crown one champion, as the second reads the first one's new table.
  // The date is read once the lock is held, so that the nodes' dates follow the order of their
  // steps: one that waited across the month's turn never takes the new month's table for an
  // old one and crowns its leader.
  LockSharedFiles(true, [] {
    GetDateTexts();
    std::optional<std::vector<PlayerRecord>> table = ReadPlayerFile();
    if (!table) {
      table = {FreshRecord(DateText)};
      ReplaceOrStop(PlayerFileName, WriteTable(*table));
    }
    PlayerTable = std::move(*table);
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
    std::optional<std::vector<PlayerRecord>> table = ReadPlayerFile();
    if (!table) ReportFileError(ENOENT, PlayerFileName);
    PlayerTable = std::move(*table);
    std::int32_t score = ScoreValue(GameState.ScoreText);

    auto own = std::find_if(PlayerTable.begin(), PlayerTable.end(),
                            [](const PlayerRecord& record) { return record.Name == RecordName; });
    if (own == PlayerTable.end()) {
      if (PlayerTable.size() == MostPlayers) {
        kept = false;
        return;
      }
      // A caller without a record, or whose record went with a roll-over on another node: the
      // month's table gets only the points won since the record was last seen. A game begun
      // in the month that has ended is dated by the store, so that it starts no roll-over.
      score = static_cast<std::int32_t>(
          std::max<long long>(static_cast<long long>(score) - StoredScore, LowestStoredScore));
      bool sameMonth = MonthOf(admittedDate) == MonthOf(DateText);
      PlayerTable.push_back(FreshRecord(sameMonth ? admittedDate : DateText));
      own = PlayerTable.end() - 1;
    } else {
      own->LastPlayed = DateText;
      if (MakeUpChosen) own->Days = CallerDays;
    }
    score = std::max(score, LowestStoredScore);
    own->MonthScore = std::to_string(score);
    own->Days[DayNumber() - 1] = 'X';
    own->Stored.clear();
    GameState.ScoreText = own->MonthScore;
    CallerDays = own->Days;
    HasRecord = true;
    StoredScore = score;
    PlayerTable = PlaceInStandings(PlayerTable, *own, score);
    ReplaceOrStop(PlayerFileName, WriteTable(PlayerTable));
  });
  if (!kept) TellScoreNotKept();
}

Standings ReadStandings() {
  Standings standings;
  standings.Champion = {"The Champion", "1,000,000"};
  // A shared lock: the champion and the table come from the same moment, never from either side
  // of another node's roll-over.
  LockSharedFiles(false, [&] {
    std::optional<std::string> champion = ReadWholeFile(ChampionFileName);
    std::vector<std::string> lines =
        champion ? SplitTextLines(*champion) : std::vector<std::string>();
    if (!lines.empty()) standings.Champion = {LineAt(lines, 1), LineAt(lines, 2)};
    std::optional<std::string> bytes = ReadWholeFile(PlayerFileName);
    if (bytes) standings.Players = ReadPlayerRecords(*bytes);
  });
  return standings;
}
