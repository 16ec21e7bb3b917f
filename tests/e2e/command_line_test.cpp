// The door's command line as a sysop first meets it: no node number gives the usage on standard
// error and exit code 2, with the terminal untouched and no file written; an option mistake on
// a standard output that is not the console is one plain line there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/game/door_usage.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;

// The names in the directory, so that a test sees every file a run left; the pty runner's own
// file for the program's standard error is none of the door's.
std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename() != ".stderr") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the door in a terminal of its own, in a directory holding a node 1 that it would play,
// and checks what every run here must keep: the exit code, nothing drawn (no colours, no size
// asked for), the terminal's modes and the directory as they were. more checks the rest.
void ExpectPlainRun(const std::string& name, const std::vector<std::string>& arguments, int code,
                    const std::function<void(const PtySession&)>& more) {
  ScratchDir directory;
  WriteCallerNode(directory);
  const std::vector<std::string> before = NamesIn(directory.Path());
  PtySession session(Door, arguments, directory.Path());
  std::optional<ProgramEnd> end = session.WaitForEnd();
  ASSERT_TRUE(end) << name << ": the door did not end\n" << session.Terminal().Dump();
  EXPECT_TRUE(end->Exited && end->Code == code) << name << ": " << end->Code;
  EXPECT_TRUE(session.Terminal().ColourSequences().empty()) << name;
  EXPECT_TRUE(session.Terminal().WindowRequests().empty()) << name;
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore())) << name;
  EXPECT_EQ(NamesIn(directory.Path()), before) << name;
  more(session);
}

struct NoNodeCase {
  const char* Name;
  std::vector<std::string> Arguments;
  bool UsageShown;  // not with --stdio, whose standard error is not the door's to write
};

TEST(NoNodeNumber, GivesTheUsageAndExitCodeTwoWithTheTerminalAndTheDirectoryUntouched) {
  const NoNodeCase cases[] = {
      {"no argument at all", {}, true},
      {"an empty first argument", {""}, true},
      {"options without the node", {"", "--telnet"}, true},
      {"the caller on standard output", {"", "--stdio"}, false},
      {"a check without the node", {"--check"}, true},
  };
  for (const NoNodeCase& c : cases) {
    // The old default, node 1, must not start a visit.
    ExpectPlainRun(c.Name, c.Arguments, 2, [&](const PtySession& session) {
      EXPECT_EQ(session.ErrorOutput(), c.UsageShown ? std::string(DoorUsage) : "") << c.Name;
      EXPECT_EQ(session.Terminal().Screen().BellCount(), 0) << c.Name;
      EXPECT_FALSE(session.Terminal().Find("Error #1")) << c.Name;
    });
  }
}

struct PlainMistakeCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::string Output;
};

// A host that sends the door's standard output to its log gets the mistake as one line there,
// without the screen's clearing and colours; a caller on standard output gets nothing drawn.
TEST(OptionMistake, OnAStandardOutputThatIsNotTheConsoleIsOnePlainLine) {
  const PlainMistakeCase cases[] = {
      {"an unknown option", {"1", "--bogus"}, "Unknown option on the command line: --bogus\n"},
      {"an option without its value",
       {"1", "--drop"},
       "Option --drop needs the drop file's path.\n"},
      {"a mistake before --stdio", {"1", "--bogus", "--stdio"}, ""},
      {"a mistake after --stdio", {"1", "--stdio", "--bogus"}, ""},
  };
  for (const PlainMistakeCase& c : cases) {
    ScratchDir directory;
    WriteCallerNode(directory);
    const std::vector<std::string> before = NamesIn(directory.Path());
    DetachedRun run = RunWithoutTerminal(Door, c.Arguments, directory.Path());
    ASSERT_TRUE(run.End) << c.Name;
    EXPECT_TRUE(run.End->Exited && run.End->Code == 2) << c.Name << ": " << run.End->Code;
    EXPECT_EQ(run.Output, c.Output) << c.Name;
    EXPECT_EQ(NamesIn(directory.Path()), before) << c.Name;
  }
}

// The check as the sysop runs it at a terminal: plain lines, the terminal's modes untouched,
// no file made, and the exit code a visit would end with.
TEST(NodeCheck, AtATerminalPrintsPlainLinesAndChangesNothing) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    int Code;
    std::string LastLine;
  };
  const Case cases[] = {
      {"a good node", {"1", "--check"}, 0, "Result: a visit can start (exit code 0)"},
      {"a node without its configuration",
       {"2", "--check", "--stdio"},
       3,
       "Result: a visit would end with exit code 3"},
  };
  for (const Case& c : cases) {
    ExpectPlainRun(c.Name, c.Arguments, c.Code, [&](const PtySession& session) {
      EXPECT_TRUE(session.Terminal().Find(c.LastLine)) << c.Name << session.Terminal().Dump();
      EXPECT_EQ(session.ErrorOutput(), "") << c.Name;
    });
  }
}

}  // namespace
