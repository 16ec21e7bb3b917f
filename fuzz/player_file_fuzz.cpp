// The player file under any bytes a crash, a broken disk or another program could leave: the
// input is tolvex.dat, then (after the first NUL) ruzazor.dat. Records read back as they were
// written; admission, a store, the high scores and the bulletins all go through without harm;
// and the store leaves a player file of whole records, at most 99 of them, with the caller's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/node_config.h"
#include "door/drop_file.h"
#include "fuzz/fuzz_platform.h"
#include "game/game_state.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "records/high_scores.h"
#include "records/player_file.h"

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
  Require(stored.size() % RecordSize == 0);
  Require(stored.size() / RecordSize <= MostPlayers);
  // The high scores wait for a key after the first page; the quiet platform's key ends them.
  Require(RunProgram(ShowHighScores) == 0);
  Require(RunProgram(WriteBulletins) == 0);
  LeaveScratchDirectory();
  return 0;
}
