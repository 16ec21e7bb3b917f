// tolvleague's command line as a scheduler meets it: the usage, and the exit code of a command
// it does not know, and of an exchange in a folder that is in no league, which writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

struct CommandEnd {
  int Code = -1;
  std::string Output;
};

CommandEnd RunLeagueCommand(const std::string& arguments) {
  CommandEnd end;
  FILE* pipe = popen((std::string(TOLVLEAGUE_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return end;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    end.Output.append(buffer, got);
  int status = pclose(pipe);
  if (WIFEXITED(status)) end.Code = WEXITSTATUS(status);
  return end;
}

TEST(LeagueCommand, ExitCodesOfTheCommandLine) {
  ScratchDir dir;
  dir.WriteFile("tolvex.ini", "html = standings.html\n");
  struct Case {
    const char* Arguments;
    int Code;
    const char* Says;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: tolvleague COMMAND"},
      {"", 2, "Usage: tolvleague COMMAND"},
      {"frobnicate", 2, "Usage: tolvleague COMMAND"},
      {"exchange now", 2, "Usage: tolvleague COMMAND"},
      {"exchange", 3, "set-up fault: tolvex.ini has no [league] section"},
      {"check", 3, "set-up fault: tolvex.ini has no [league] section"},
      {"sign-roster", 3, "set-up fault: tolvex.ini has no [league] section"},
      {"sign-roster a.key b.key", 2, "Usage: tolvleague COMMAND"},
  };
  for (const Case& c : cases) {
    CommandEnd end = RunLeagueCommand(c.Arguments);
    EXPECT_EQ(end.Code, c.Code) << c.Arguments;
    EXPECT_NE(end.Output.find(c.Says), std::string::npos) << c.Arguments << ": " << end.Output;
  }
  // A folder in no league is left as it was.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
