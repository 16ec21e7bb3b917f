// The standings tool, tolvscore, run as the sysop runs it on the door's real files while a
// second node holds the lock: every change waits for the lock, then leaves the player file,
// the champion and every configured node's bulletins agreeing with the table; listing shows
// the table, and a hostile name stays harmless.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/records/web_page.h"
#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "platform/text/html_text.h"
#include "tests/support/lock_holder.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"

namespace {

const std::string Tool = TOLVSCORE_BINARY;

// The tool's run: stdout and stderr kept in files of a folder of their own.
class ToolRun {
 public:
  ToolRun(const std::filesystem::path& directory, std::vector<std::string> arguments) {
    // Beside the door's directory, not in it: a scratch folder of its own would be entered.
    std::string folder = (std::filesystem::temp_directory_path() / "tolvscore-run-XXXXXX").string();
    output_ = mkdtemp(folder.data()) ? folder : directory.string();
    arguments.insert(arguments.begin(), Tool);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string out = (output_ / "out").string();
    const std::string err = (output_ / "err").string();
    pid_ = fork();
    if (pid_ == 0) {
      int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, STDIN_FILENO);
      dup2(outFile, STDOUT_FILENO);
      dup2(errFile, STDERR_FILENO);
      if (chdir(directory.c_str()) == 0) execv(Tool.c_str(), argv.data());
      _exit(127);
    }
  }
  ~ToolRun() {
    if (!end_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(output_);
  }

  std::string Output() const { return ReadWholeFile((output_ / "out").string()).value_or(""); }
  std::string Errors() const { return ReadWholeFile((output_ / "err").string()).value_or(""); }

  // Waits until the tool says that it waits for the lock; false when the timeout passes first.
  bool WaitUntilWaiting() const {
    const std::int64_t deadline = TestClockMs() + PtyTimeoutMs;
    while (TestClockMs() < deadline) {
      if (Errors().find("Waiting for another node to finish with the standings...") !=
          std::string::npos)
        return true;
      usleep(10000);
    }
    return false;
  }

  std::optional<ProgramEnd> End() {
    if (!end_) end_ = WaitForProcess(pid_);
    return end_;
  }

 private:
  std::filesystem::path output_;
  pid_t pid_ = -1;
  std::optional<ProgramEnd> end_;
};

// Two nodes, each with its own bulletins, the second's in a folder of their own, and the web
// page beside them.
void WriteNodes(const ScratchDir& dir) {
  dir.WriteFile("tolvex.ini", "web_page = bulletins\\standings.html\r\n");
  dir.WriteFile("tolvex1.cfg",
                ScratchDir::DosLines({"COM1", "NO", "1 dorinfo1.def", "node1.ans", "node1.asc"}));
  std::filesystem::create_directory("bulletins");
  dir.WriteFile("tolvex2.cfg",
                ScratchDir::DosLines({"COM2", "NO", "8 door32.sys", "bulletins\\Tolvex.ans",
                                      "bulletins/tolvex.asc"}));
}

const std::string Hostile = "\x1b[2JEVE";

void WriteStandings() {
  std::string marked(31, 'O');
  marked[0] = 'X';
  std::string other(31, 'O');
  other[2] = 'X';
  WritePlayerFile({{"LEADER A", "03-04-1994", "9000"},
                   {"JANE DOE", "03-01-1994", "5000", marked},
                   {"JOHN ROE", "03-03-1994", "3000", other},
                   {Hostile, "03-02-1994", "1000"}});
}

struct ToolCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int Code;
  std::vector<std::string> Names;   // the table afterwards, in order
  std::vector<std::string> Scores;  // and its scores
  std::string Champion;             // ruzazor.dat afterwards
};

const std::string OldChampion = "OLD CHAMP\r\n1,234\r\n";

// The plain-text bulletin's players: the name at column 4, the score at the line's end.
std::vector<std::string> BulletinNames(const std::string& bulletin) {
  std::vector<std::string> names;
  std::size_t line = 0;
  for (std::size_t at = 0, next; at < bulletin.size(); at = next + 2, ++line) {
    next = bulletin.find("\r\n", at);
    if (next == std::string::npos) break;
    if (line < 6) continue;
    std::string name = bulletin.substr(at + 3, 29);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

TEST(StandingsTool, EachChangeWaitsForTheLockAndLeavesTheFilesAndBulletinsAgreeing) {
  const std::string shown = HarmlessText(Hostile);
  const ToolCase cases[] = {
      {"remove",
       {"remove", "JANE DOE"},
       0,
       {"LEADER A", "JOHN ROE", Hostile},
       {"9000", "3000", "1000"},
       OldChampion},
      {"remove nobody",
       {"remove", "NOBODY"},
       1,
       {"LEADER A", "JANE DOE", "JOHN ROE", Hostile},
       {"9000", "5000", "3000", "1000"},
       OldChampion},
      {"rename",
       {"rename", "JOHN ROE", "JOHN RYE"},
       0,
       {"LEADER A", "JANE DOE", "JOHN RYE", Hostile},
       {"9000", "5000", "3000", "1000"},
       OldChampion},
      {"rename to a name taken",
       {"rename", "JOHN ROE", "JANE DOE"},
       2,
       {"LEADER A", "JANE DOE", "JOHN ROE", Hostile},
       {"9000", "5000", "3000", "1000"},
       OldChampion},
      {"rename with a merge",
       {"rename", "JOHN ROE", "JANE DOE", "--merge"},
       0,
       {"LEADER A", "JANE DOE", Hostile},
       {"9000", "8000", "1000"},
       OldChampion},
      {"a merge that takes the lead",
       {"rename", "JANE DOE", "JOHN ROE", "--merge"},
       0,
       {"LEADER A", "JOHN ROE", Hostile},
       {"9000", "8000", "1000"},
       OldChampion},
      {"the month again", {"new-month"}, 0, {}, {}, OldChampion},
      {"the month again, its leader crowned",
       {"new-month", "--crown"},
       0,
       {},
       {},
       "LEADER A\r\n9,000\r\n"},
      {"the bulletins",
       {"bulletins"},
       0,
       {"LEADER A", "JANE DOE", "JOHN ROE", Hostile},
       {"9000", "5000", "3000", "1000"},
       OldChampion},
  };
  for (const ToolCase& c : cases) {
    ScratchDir dir;
    WriteNodes(dir);
    WriteStandings();
    dir.WriteFile("ruzazor.dat", OldChampion);
    const std::string before = ReadWholeFile("tolvex.dat").value();
    LockHolder otherNode;
    ToolRun run(dir.Path(), c.Arguments);
    ASSERT_TRUE(run.WaitUntilWaiting()) << c.Name << ": " << run.Errors();
    // While the other node holds the lock, nothing is changed or written.
    EXPECT_EQ(ReadWholeFile("tolvex.dat"), before) << c.Name;
    EXPECT_FALSE(std::filesystem::exists("node1.ans")) << c.Name;
    otherNode.Release();
    std::optional<ProgramEnd> end = run.End();
    ASSERT_TRUE(end) << c.Name;
    EXPECT_TRUE(end->Exited && end->Code == c.Code)
        << c.Name << ": " << end->Code << " " << run.Errors();
    EXPECT_EQ(StandingNames(), c.Names) << c.Name;
    EXPECT_EQ(StandingScores(), c.Scores) << c.Name;
    EXPECT_EQ(ReadWholeFile("ruzazor.dat"), c.Champion) << c.Name;
    if (c.Code != 0) {
      EXPECT_EQ(ReadWholeFile("tolvex.dat"), before) << c.Name;
      EXPECT_FALSE(std::filesystem::exists("node1.ans")) << c.Name;
      continue;
    }
    // Every node's bulletins show the table as it now is, the hostile name harmless.
    std::vector<std::string> expected;
    for (const std::string& name : c.Names) expected.push_back(HarmlessText(name));
    for (const char* plain : {"node1.asc", "bulletins/tolvex.asc"}) {
      EXPECT_EQ(BulletinNames(ReadWholeFile(plain).value_or("")), expected) << c.Name << plain;
    }
    const std::string champion = c.Champion.substr(0, c.Champion.find('\r'));
    // The web page too, its names escaped for HTML.
    const std::string page = ReadWholeFile("bulletins/standings.html").value_or("");
    EXPECT_NE(page.find("<span class=\"name\">" + champion + "</span>"), std::string::npos)
        << c.Name;
    std::size_t row = 0;
    for (const std::string& name : expected) {
      const std::string cell = "<td class=\"name\">" + EscapedForHtml(name) + "</td>";
      row = page.find(cell, row);
      EXPECT_NE(row, std::string::npos) << c.Name << ": " << cell;
    }
    EXPECT_EQ(page.find("<td class=\"name\">", row == std::string::npos ? 0 : row + 1),
              std::string::npos)
        << c.Name << ": more rows than players";
    for (const char* ansi : {"node1.ans", "bulletins/Tolvex.ans"}) {
      const std::string text = ReadWholeFile(ansi).value_or("");
      EXPECT_NE(text.find(champion), std::string::npos) << c.Name << ansi;
      std::size_t at = 0;
      for (const std::string& name : expected) {
        at = text.find(name, at);
        EXPECT_NE(at, std::string::npos) << c.Name << ansi << ": " << name;
      }
      EXPECT_EQ(text.find(Hostile), std::string::npos) << c.Name << ansi;
    }
  }
}

TEST(StandingsTool, ListsTheChampionAndTheStandingsPlainAndAsJson) {
  ScratchDir dir;
  WriteStandings();
  dir.WriteFile("ruzazor.dat", "OLD \"CHAMP\"\r\n1,234\r\n");
  const std::string before = ReadWholeFile("tolvex.dat").value();
  ToolRun plain(dir.Path(), {"list"});
  ASSERT_TRUE(plain.End());
  EXPECT_EQ(plain.Output(),
            "Champion: OLD \"CHAMP\" - 1,234\n"
            "1. LEADER A  9,000  03-04-1994\n"
            "2. JANE DOE  5,000  03-01-1994\n"
            "3. JOHN ROE  3,000  03-03-1994\n"
            "4. ?[2JEVE  1,000  03-02-1994\n");
  ToolRun json(dir.Path(), {"list", "--json"});
  ASSERT_TRUE(json.End());
  const std::string output = json.Output();
  EXPECT_TRUE(
      output.starts_with("{\"champion\":{\"name\":\"OLD \\\"CHAMP\\\"\",\"score\":1234},"
                         "\"players\":[{\"place\":1,\"name\":\"LEADER A\",\"score\":9000,"
                         "\"last_played\":\"03-04-1994\",\"days\":\"OOOO"))
      << output;
  EXPECT_NE(output.find("{\"place\":4,\"name\":\"?[2JEVE\",\"score\":1000,"), std::string::npos)
      << output;
  EXPECT_TRUE(output.ends_with("}]}\n")) << output;
  // Listing changes nothing and writes no bulletin.
  EXPECT_EQ(ReadWholeFile("tolvex.dat"), before);
}

TEST(StandingsTool, RefusesAMistakeOnTheCommandLineWithExitCodeTwo) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"purge"},
      {"remove"},
      {"rename", "JANE DOE"},
      {"list", "--merge"},
      {"rename", "JANE DOE", std::string(26, 'N')},
      // The check mark has no place in code page 437: dropped, the name would be JANE DOE's.
      {"remove", "JANE DOE\xE2\x9C\x93"}};
  for (const std::vector<std::string>& arguments : mistakes) {
    ScratchDir dir;
    WriteStandings();
    const std::string before = ReadWholeFile("tolvex.dat").value();
    ToolRun run(dir.Path(), arguments);
    std::optional<ProgramEnd> end = run.End();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->Exited && end->Code == 2) << testing::PrintToString(arguments);
    EXPECT_TRUE(run.Errors().starts_with("tolvscore: ")) << run.Errors();
    EXPECT_EQ(ReadWholeFile("tolvex.dat"), before);
  }
}

}  // namespace
