// --help and --version as a sysop meets them: answered on standard output with exit code 0
// before anything else happens, never taken for a node number, and with the terminal left as
// it was; and the options that --help lists are those of the README and the manual pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "program_version.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string Tolvset = TOLVSET_BINARY;
const std::string Tolvscore = TOLVSCORE_BINARY;
const std::string Tolvleague = TOLVLEAGUE_BINARY;
const std::filesystem::path SourceDir = TOLVEX_SOURCE_DIR;

struct UsageCase {
  std::string Name;
  std::string Program;
  std::vector<std::string> Arguments;
  std::string Expected;  // the whole output, or its first line for the usage
};

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

class UsageRequest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageRequest, IsAnsweredOnStandardOutputWithExitCodeZero) {
  const UsageCase& request = GetParam();
  // A node that the door would start a visit on, at the local console: a request that the
  // door took for a visit would never end with stdin at its end.
  ScratchDir directory;
  WriteCallerNode(directory);
  DetachedRun run = RunWithoutTerminal(request.Program, request.Arguments, directory.Path());
  ASSERT_TRUE(run.End) << "the program did not end: it took the request for a visit";
  EXPECT_TRUE(run.End->Exited) << "killed by signal " << run.End->Signal;
  EXPECT_EQ(run.End->Code, 0);
  if (request.Expected.starts_with("Usage:")) {
    EXPECT_EQ(FirstLine(run.Output), request.Expected) << run.Output;
    EXPECT_TRUE(run.Output.ends_with("\n"));
  } else {
    EXPECT_EQ(run.Output, request.Expected);
  }
  // Nothing of a visit: no standings, no bulletins, no carrier log.
  for (const char* name : {"tolvex.dat", "tolvex.lck", "DaDave.ans", "tolvex.log"})
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / name)) << name;
}

const std::string DoorVersion =
    std::string("tolvex ") + ProgramVersionText + "\n" + ProgramCopyrightText;
const std::string TolvsetVersion =
    std::string("tolvset ") + ProgramVersionText + "\n" + ProgramCopyrightText;
const std::string DoorUsageLine = "Usage: tolvex NODE [OPTION]...";
const std::string TolvsetUsageLine = "Usage: tolvset";
const std::string TolvscoreVersion =
    std::string("tolvscore ") + ProgramVersionText + "\n" + ProgramCopyrightText;
const std::string TolvscoreUsageLine = "Usage: tolvscore list [--json]";
const std::string TolvleagueVersion =
    std::string("tolvleague ") + ProgramVersionText + "\n" + ProgramCopyrightText;
const std::string TolvleagueUsageLine = "Usage: tolvleague COMMAND, in the door's folder";

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, UsageRequest,
    testing::Values(
        UsageCase{"DoorHelp", Door, {"--help"}, DoorUsageLine},
        UsageCase{"DoorHelpAfterTheNode", Door, {"1", "--help"}, DoorUsageLine},
        UsageCase{
            "DoorHelpAmongOptions", Door, {"1", "--stdio", "--help", "--telnet"}, DoorUsageLine},
        UsageCase{"DoorVersion", Door, {"--version"}, DoorVersion},
        UsageCase{"DoorVersionAfterTheNode", Door, {"1", "--version"}, DoorVersion},
        UsageCase{"TolvsetHelp", Tolvset, {"--help"}, TolvsetUsageLine},
        UsageCase{"TolvsetVersion", Tolvset, {"--version"}, TolvsetVersion},
        UsageCase{"TolvscoreHelp", Tolvscore, {"--help"}, TolvscoreUsageLine},
        UsageCase{
            "TolvscoreHelpAfterAnAction", Tolvscore, {"remove", "--help"}, TolvscoreUsageLine},
        UsageCase{"TolvscoreVersion", Tolvscore, {"--version"}, TolvscoreVersion},
        UsageCase{"TolvleagueHelp", Tolvleague, {"--help"}, TolvleagueUsageLine},
        UsageCase{"TolvleagueVersion", Tolvleague, {"--version"}, TolvleagueVersion}),
    [](const testing::TestParamInfo<UsageCase>& param) { return param.param.Name; });

TEST(UsageInATerminal, LeavesTheTerminalAsItWasFound) {
  for (const std::string& program : {Door, Tolvset}) {
    for (const char* request : {"--help", "--version"}) {
      ScratchDir directory;
      WriteCallerNode(directory);
      PtySession session(program, {"1", request}, directory.Path());
      std::optional<ProgramEnd> end = session.WaitForEnd();
      ASSERT_TRUE(end) << program << " " << request << " did not end\n"
                       << session.Terminal().Dump();
      EXPECT_TRUE(end->Exited && end->Code == 0) << program << " " << request;
      EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
      // The programs ask the terminal for 80x25 and set colours as they start; neither came.
      EXPECT_TRUE(session.Terminal().WindowRequests().empty()) << program << " " << request;
      EXPECT_TRUE(session.Terminal().ColourSequences().empty()) << program << " " << request;
      // The end of what was asked for: the usage's last line, or the version.
      const std::string expected =
          std::string(request) == "--help" ? "128+N         ended by signal N" : ProgramVersionText;
      EXPECT_TRUE(session.Terminal().Find(expected)) << session.Terminal().Dump();
      EXPECT_EQ(session.ErrorOutput(), "");
    }
  }
}

std::string TextOf(const std::filesystem::path& path) {
  std::optional<std::string> text = ReadWholeFile(path.string());
  EXPECT_TRUE(text) << path;
  return text.value_or("");
}

// The options as a list shows them, "--socket N", from each line that the pattern matches: the
// option is its first group, the value's name its second.
std::set<std::string> OptionsIn(const std::string& text, const std::regex& line) {
  std::set<std::string> options;
  std::istringstream lines(text);
  std::string each;
  std::smatch match;
  while (std::getline(lines, each)) {
    if (!std::regex_search(each, match, line)) continue;
    options.insert(match[1].str() + (match[2].matched ? " " + match[2].str() : ""));
  }
  return options;
}

std::set<std::string> HelpOptions(const std::string& program) {
  DetachedRun run = RunWithoutTerminal(program, {"--help"}, std::filesystem::temp_directory_path());
  return OptionsIn(run.Output, std::regex(R"(^  (--[a-z0-9]+)(?: ([A-Z]+))?  )"));
}

std::set<std::string> UpperCased(const std::set<std::string>& options) {
  std::set<std::string> upper;
  for (std::string option : options) {
    for (char& c : option) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.insert(option);
  }
  return upper;
}

// The manual page's options: the tags of its OPTIONS section (.B --stdio, .BI --socket " n"),
// value names upper-cased as --help shows them.
std::set<std::string> ManualOptions(const std::string& page) {
  std::string text = TextOf(SourceDir / "man" / page);
  const std::size_t start = text.find(".SH OPTIONS");
  EXPECT_NE(start, std::string::npos) << page;
  if (start == std::string::npos) return {};
  text = text.substr(start, text.find(".SH ", start + 1) - start);
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return UpperCased(OptionsIn(text, std::regex(R"re(^\.BI? (--[a-z0-9]+)(?: " ([a-z]+)")?)re")));
}

TEST(UsageText, ListsTheOptionsOfTheReadmeAndTheManualPages) {
  const std::set<std::string> door = HelpOptions(Door);
  const std::set<std::string> readme = OptionsIn(
      TextOf(SourceDir / "README.md"), std::regex(R"(^\| `(--[a-z0-9]+)(?: ([A-Z]+))?` \|)"));
  EXPECT_EQ(door, readme);
  EXPECT_TRUE(door.contains("--socket N") && door.contains("--help")) << door.size();
  EXPECT_EQ(UpperCased(door), ManualOptions("tolvex.1"));
  EXPECT_EQ(UpperCased(HelpOptions(Tolvset)), ManualOptions("tolvset.1"));
  EXPECT_EQ(UpperCased(HelpOptions(Tolvscore)), ManualOptions("tolvscore.1"));
}

// The copyright line that --version prints is the licence's own, word for word, and the manual
// pages name the same holder and years in their COPYRIGHT section.
TEST(UsageText, TheVersionsCopyrightIsTheLicencesAndTheManualPagesOne) {
  const std::string copyright = FirstLine(ProgramCopyrightText);
  const std::string licence = TextOf(SourceDir / "LICENSE");
  EXPECT_TRUE(licence.starts_with("MIT License\n\n" + copyright + "\n")) << licence;
  EXPECT_NE(std::string(ProgramCopyrightText).find("MIT License"), std::string::npos);
  for (const char* page : {"tolvex.1", "tolvset.1", "tolvscore.1", "tolvleague.1"}) {
    std::string text = TextOf(SourceDir / "man" / page);
    const std::size_t start = text.find(".SH COPYRIGHT\n");
    ASSERT_NE(start, std::string::npos) << page;
    text = text.substr(start, text.find(".SH ", start + 1) - start);
    text = std::regex_replace(text, std::regex(R"(\\\(co)"), "(c)");
    text = std::regex_replace(text, std::regex(R"(\\\(en)"), "-");
    EXPECT_NE(text.find(copyright), std::string::npos) << page << ": " << text;
    EXPECT_NE(text.find("MIT License"), std::string::npos) << page;
  }
}

TEST(UsageText, TheInstalledManualPagesCarryTheProgramsVersion) {
  for (const char* page : {"tolvex.1", "tolvset.1", "tolvscore.1", "tolvleague.1"}) {
    const std::string text = TextOf(std::filesystem::path(TOLVEX_MAN_DIR) / page);
    EXPECT_NE(text.find(std::string(" \"Tolvex ") + ProgramVersionText + "\" "), std::string::npos)
        << page << ": " << text.substr(0, text.find('\n'));
  }
}

}  // namespace
