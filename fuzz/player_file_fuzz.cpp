// The player file under any bytes a crash, a broken disk or another program could leave: the
// input is tolvex.dat, then (after the first NUL) ruzazor.dat. Records read back as they were
// written; admission, a store, the high scores and the bulletins all go through without harm;
// and the store rewrites its table of at most 99 whole records but keeps what the door does not
// use after it (records past those, a piece of one at the end) as it was, unless it rolls the
// month over.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/board/game_state.h"
#include "door/records/high_scores.h"
#include "door/records/player_file.h"
#include "door/startup/drop_file.h"
#include "door/startup/node_config.h"
#include "fuzz/fuzz_platform.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"

namespace {

bool SameFields(const PlayerRecord& a, const PlayerRecord& b) {
  return a.Name == b.Name && a.LastPlayed == b.LastPlayed && a.MonthScore == b.MonthScore &&
         a.Days == b.Days;
}

void CheckRecordsRoundTrip(std::string_view bytes) {
  std::vector<PlayerRecord> records = ReadPlayerRecords(bytes);
  Require(records.size() == std::min<std::size_t>(bytes.size() / RecordSize, MostPlayers));
  for (const PlayerRecord& record : records) {
    Require(record.Name.size() <= NameCapacity);
    Require(record.Days.size() == DayCount);
    Require(WritePlayerRecord(record) == record.Stored);
    // A record written anew from its fields reads back as the same fields.
    PlayerRecord fresh = record;
    fresh.Stored.clear();
    std::string written = WritePlayerRecord(fresh);
    Require(written.size() == RecordSize);
    Require(SameFields(ReadPlayerRecords(written).at(0), record));
    ScoreOf(record);
  }
}

// The bytes of a player file after the records the door keeps.
std::string_view UnusedBytesOf(std::string_view file) {
  return file.substr(std::min(file.size() / RecordSize, MostPlayers) * RecordSize);
}

// The champion file's inode, 0 when there is none: a roll-over replaces the file, and a
// replacement is always a new inode.
ino_t ChampionFileIdentity() {
  struct stat status {};
  return stat(ChampionFileName, &status) == 0 ? status.st_ino : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = InputText(data, size);
  std::size_t split = input.find('\0');
  std::string_view players = input.substr(0, split);
  CheckRecordsRoundTrip(players);

  EnterScratchDirectory();
  WriteFile(PlayerFileName, players);
  if (split == std::string_view::npos)
    unlink(ChampionFileName);
  else
    WriteFile(ChampionFileName, input.substr(split + 1));

  const ino_t championBefore = ChampionFileIdentity();
  StartQuietDoor();
  LocalMode = true;
  CallerInfo.FirstName = "JANE";
  CallerInfo.LastName = "DOE";
  NodeConfig.AnsiBulletinPath = "bulletin.ans";
  NodeConfig.AsciiBulletinPath = "bulletin.asc";
  Require(RunProgram([] {
            AdmitPlayer();
            GameState.ScoreText = "1,000";
            StoreScore();
          }) == 0);
  std::string stored = ReadWholeFile(PlayerFileName).value_or("");
  // A store keeps what the door does not use (records past those it keeps, a piece of one at
  // the end) after its table as it was; only a roll-over, which starts the month afresh and
  // crowns a champion in a new file, leaves nothing after the table.
  bool rolledOver = ChampionFileIdentity() != championBefore;
  Require(UnusedBytesOf(stored) == (rolledOver ? std::string_view() : UnusedBytesOf(players)));
  // The high scores wait for a key after the first page; the quiet platform's key ends them.
  Require(RunProgram(ShowHighScores) == 0);
  Require(RunProgram(WriteBulletins) == 0);
  LeaveScratchDirectory();
  return 0;
}
