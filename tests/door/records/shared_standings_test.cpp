// The player file shared by real processes, as nodes share it: several of them admit and store
// into one directory at the same time, across a month change; and a store killed at any moment
// leaves the old file or the new one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "door/board/game_state.h"
#include "door/caller/terminal_output.h"
#include "door/records/player_file.h"
#include "platform/files/files.h"
#include "platform/seam/platform.h"
#include "platform/text/text_lines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"
#include "tests/support/standings_files.h"

namespace {

constexpr int Nodes = 6;
constexpr int Rounds = 12;

// Starts a process that waits at the gate (a pipe) until its write end is closed everywhere,
// and then runs body as a program of its own: its exit code is the program's.
pid_t StartNode(const int (&gate)[2], const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child != 0) return child;
  close(gate[1]);
  char ignored;
  while (read(gate[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(gate[0]);
  _exit(RunProgram(body));
}

// Runs one body per node at once, all let through the gate together; whether every one of
// them ended with exit code 0.
bool RunNodesAtOnce(const std::function<void(int node)>& body) {
  int gate[2];
  if (pipe(gate) != 0) return false;
  std::vector<pid_t> children;
  for (int node = 1; node <= Nodes; ++node)
    children.push_back(StartNode(gate, [&body, node] { body(node); }));
  close(gate[0]);
  close(gate[1]);  // opens the gate: every read sees the end of the pipe
  bool allEnded = true;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    allEnded = allEnded && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return allEnded;
}

// The points that node n wins in round r: every score is its own, and every store raises it.
int Points(int node, int round) {
  return node * 100 + round;
}
int MonthTotal(int node) {
  int total = 0;
  for (int round = 1; round <= Rounds; ++round) total += Points(node, round);
  return total;
}

// A node's caller plays a game a visit, all on one day: admitted, the game's points added to
// the saved score, stored.
void PlayVisits(int node, int month, int day) {
  for (int round = 1; round <= Rounds; ++round) {
    StartSimulation(1994, month, day, 14, 5, 0);
    SetCaller("NODE", std::to_string(node));
    AdmitPlayer();
    GameState.ScoreText = std::to_string(NumberOf(GameState.SavedScoreText) + Points(node, round));
    StoreScore();
  }
}

void ExpectEveryNodesTotal(const std::string& month) {
  std::vector<RecordFields> records = ReadPlayerFileFields();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(Nodes));
  for (int node = 1; node <= Nodes; ++node) {
    // Every store raised the score, so the standings are in score order.
    const RecordFields& record = records[static_cast<std::size_t>(Nodes - node)];
    EXPECT_EQ(record.Name, "NODE " + std::to_string(node));
    EXPECT_EQ(record.MonthScore, std::to_string(MonthTotal(node))) << record.Name;
    EXPECT_EQ(record.LastPlayed.substr(0, 2), month) << record.Name;
  }
}

TEST(SharedStandingsTest, NodesStoringAtOnceLoseNoScoreAndCrownOneChampion) {
  ScratchDir dir;
  // March: the first admissions race to create the file.
  ASSERT_TRUE(RunNodesAtOnce([](int node) { PlayVisits(node, 3, 10); }));
  ExpectEveryNodesTotal("03");
  EXPECT_FALSE(ReadWholeFile("ruzazor.dat").has_value());

  // April: every node's first caller of the month comes at once; one of them rolls the month
  // over, and the others see the fresh table.
  ASSERT_TRUE(RunNodesAtOnce([](int node) { PlayVisits(node, 4, 2); }));
  ExpectEveryNodesTotal("04");
  std::string leaderScore = std::to_string(MonthTotal(Nodes));
  FormatThousands(leaderScore);
  EXPECT_EQ(ReadWholeFile("ruzazor.dat"),
            "NODE " + std::to_string(Nodes) + "\r\n" + leaderScore + "\r\n");
}

TEST(SharedStandingsTest, AStoreKilledAtAnyMomentLeavesAWholeFile) {
  ScratchDir dir;
  std::vector<RecordFields> others;
  for (int i = 1; i <= 40; ++i)
    others.push_back({"PLAYER " + std::to_string(i), "03-01-1994", std::to_string(100000 - i)});
  WritePlayerFile(others);
  const std::string before = ReadWholeFile("tolvex.dat").value();

  // The same moments on every run: the kills fall across the stores' reads, writes, flushes and
  // renames, and the test never depends on where.
  std::mt19937 moments(20261222);
  for (int kill = 0; kill < 20; ++kill) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t child = StartNode(gate, [] {
      for (int score = 1;; ++score) {
        StartSimulation(1994, 3, 10, 14, 5, 0);
        SetCaller("CRASH", "TEST");
        AdmitPlayer();
        GameState.ScoreText = std::to_string(score * 7);
        StoreScore();
      }
    });
    close(gate[0]);
    close(gate[1]);
    usleep(2000 + moments() % 15000);
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    std::optional<std::string> after = ReadWholeFile("tolvex.dat");
    ASSERT_TRUE(after.has_value()) << "kill " << kill;
    if (*after == before) continue;  // killed before its first store was in place
    std::vector<RecordFields> records = ReadPlayerFileFields();
    ASSERT_EQ(records.size(), others.size() + 1) << "kill " << kill;
    std::size_t at = 0;
    for (const RecordFields& record : records) {
      if (record.Name == "CRASH TEST") {
        EXPECT_EQ(NumberOf(record.MonthScore) % 7, 0) << record.MonthScore;
        continue;
      }
      EXPECT_EQ(RecordBytes(record), RecordBytes(others[at])) << "kill " << kill;
      ++at;
    }
  }
}

}  // namespace
