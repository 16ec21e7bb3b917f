// The standings' edits on tables of records: a removal, a rename in place, a refused rename to
// a taken name, and a merge that adds the scores, joins the played days, keeps the later date
// and places the record by its new score.
#include "door/records/standings_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PlayerRecord Record(std::string name, std::string date, std::string score, std::string days) {
  days.resize(31, 'O');
  return {std::move(name), std::move(date), std::move(score), std::move(days),
          std::string(80, 'S')};
}

std::vector<std::string> Names(const std::vector<PlayerRecord>& table) {
  std::vector<std::string> names;
  for (const PlayerRecord& record : table) names.push_back(record.Name);
  return names;
}

std::vector<PlayerRecord> Table() {
  return {Record("ANN", "03-04-1994", "900", "X"), Record("BOB", "03-09-1994", "500", "OXO"),
          Record("CAT", "02-28-1994", "450", "OOX"), Record("DAN", "03-01-1994", "10", "")};
}

struct RenameCase {
  const char* Name;
  std::string From, To;
  bool Merge;
  RenameOutcome Outcome;
  std::vector<std::string> Names;
};

TEST(StandingsEdit, RenamesMergesAndRefusesAsTheSysopAsks) {
  const RenameCase cases[] = {
      {"in place", "CAT", "KIT", false, RenameOutcome::Renamed, {"ANN", "BOB", "KIT", "DAN"}},
      {"no such player",
       "EVE",
       "KIT",
       false,
       RenameOutcome::NoSuchPlayer,
       {"ANN", "BOB", "CAT", "DAN"}},
      {"a taken name", "CAT", "BOB", false, RenameOutcome::NameTaken, {"ANN", "BOB", "CAT", "DAN"}},
      {"merged, ahead of the leader",
       "CAT",
       "BOB",
       true,
       RenameOutcome::Merged,
       {"BOB", "ANN", "DAN"}},
      {"merged, staying below", "DAN", "CAT", true, RenameOutcome::Merged, {"ANN", "BOB", "CAT"}},
  };
  for (const RenameCase& c : cases) {
    std::vector<PlayerRecord> table = Table();
    EXPECT_EQ(RenamePlayer(table, c.From, c.To, c.Merge), c.Outcome) << c.Name;
    EXPECT_EQ(Names(table), c.Names) << c.Name;
  }
}

TEST(StandingsEdit, AMergedRecordAddsTheScoresJoinsTheDaysAndKeepsTheLaterDate) {
  std::vector<PlayerRecord> table = Table();
  ASSERT_EQ(RenamePlayer(table, "CAT", "BOB", true), RenameOutcome::Merged);
  const PlayerRecord& bob = table.front();
  EXPECT_EQ(bob.MonthScore, "950");
  EXPECT_EQ(bob.Days.substr(0, 4), "OXXO");
  EXPECT_EQ(bob.LastPlayed, "03-09-1994");
  // Its bytes are written from the fields again, not as they were read.
  EXPECT_TRUE(bob.Stored.empty());

  table = Table();
  ASSERT_EQ(RenamePlayer(table, "BOB", "DAN", true), RenameOutcome::Merged);
  EXPECT_EQ(table[1].Name, "DAN");
  EXPECT_EQ(table[1].LastPlayed, "03-09-1994");
}

TEST(StandingsEdit, ANewNameIsCutToTheFieldAndARemovalTakesOneRecord) {
  std::vector<PlayerRecord> table = Table();
  ASSERT_EQ(RenamePlayer(table, "ANN", std::string(30, 'N'), false), RenameOutcome::Renamed);
  EXPECT_EQ(table.front().Name, std::string(25, 'N'));
  EXPECT_TRUE(RemovePlayer(table, "BOB"));
  EXPECT_FALSE(RemovePlayer(table, "BOB"));
  EXPECT_EQ(Names(table), (std::vector<std::string>{std::string(25, 'N'), "CAT", "DAN"}));
}

}  // namespace
