// The standings' web page as a board's web site serves it: written by a real store of the door
// where tolvex.ini names it, valid HTML5, and shown by headless Chromium with the players in
// the file's order, hostile names as plain text, and the scores; not written at all without the
// settings file.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/cp437.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"
#include "tests/support/whole_game.h"

namespace {

const std::filesystem::path SourceDir = TOLVEX_SOURCE_DIR;

// Today as the door dates its records, so that the players below are of the store's month.
std::string Today() {
  std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", std::localtime(&now));
  return date;
}

// Players whose names a page must show as text: markup, references, quotes, a control
// sequence and a letter of code page 437.
std::vector<RecordFields> HostilePlayers() {
  return {{"<script>alert(1)</script>", Today(), "90000"},
          {"A&B \"Q\" \x82\x1b[2J", Today(), "-50"},
          {"<img src=x onerror=y>", Today(), "700"}};
}

// A game of the caller at the local console, to its end: the store, then the visit's end.
void PlayAVisit(const ScratchDir& node) {
  PtySession door(TOLVEX_BINARY, {"1"}, node.Path());
  ASSERT_TRUE(door.WaitForText("(S)tart Game")) << door.Terminal().Dump();
  ASSERT_TRUE(PlayWholeGame([&](std::string_view keys) { door.Send(keys); },
                            [&](const auto& condition) {
                              return door.WaitUntil([&](const TerminalReader& terminal) {
                                return condition(terminal.Screen());
                              });
                            }))
      << door.Terminal().Dump();
  ASSERT_TRUE(door.WaitForText("Day or Quit? [M/Q]:")) << door.Terminal().Dump();
  door.Send("q");
  ASSERT_TRUE(door.WaitForText("Would you like to see the High Scores? [Y/N]"));
  door.Send("n");
  std::optional<ProgramEnd> end = door.WaitForEnd();
  ASSERT_TRUE(end && end->Exited && end->Code == 0) << door.ErrorOutput();
}

std::vector<std::vector<std::string>> BrowserLines(const std::filesystem::path& page,
                                                   std::string& errors) {
  const std::filesystem::path output = std::filesystem::path(page).replace_extension(".dom");
  const std::string command = "/usr/bin/python3 " +
                              (SourceDir / "tests/e2e/web_page_check.py").string() + " '" +
                              page.string() + "' >'" + output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string text = ReadWholeFile(output.string()).value_or("");
  std::filesystem::remove(output);
  if (status != 0) errors = text.empty() ? "the checker did not run" : text;
  std::vector<std::vector<std::string>> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
      fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    lines.push_back(fields);
  }
  return lines;
}

std::string WithSeparators(const std::string& digits) {
  std::string text = digits;
  const bool negative = text.starts_with("-");
  if (negative) text.erase(0, 1);
  for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3)
    text.insert(static_cast<std::size_t>(at), ",");
  return (negative ? "-" : "") + text;
}

TEST(WebPage, ARealStoreWritesAValidPageThatChromiumShowsInTheStandingsOrder) {
  ScratchDir node;
  WriteCallerNode(node);
  WritePlayerFile(HostilePlayers());
  node.WriteFile("ruzazor.dat", "<b>CHAMP</b>\r\n12,345\r\n");
  std::filesystem::create_directory("site");
  node.WriteFile("tolvex.ini",
                 "; the board's web site\r\n[tolvex]\r\nweb_page = site\\Keno.html\r\n");
  PlayAVisit(node);

  const std::filesystem::path page = node.Path() / "site" / "Keno.html";
  ASSERT_TRUE(std::filesystem::exists(page));
  std::string errors;
  const std::vector<std::vector<std::string>> lines = BrowserLines(page, errors);
  ASSERT_EQ(errors, "");

  // The rows as the file holds the players now, the caller's game among them.
  const std::vector<std::string> names = StandingNames();
  const std::vector<std::string> scores = StandingScores();
  ASSERT_EQ(names.size(), 4u);
  std::vector<std::vector<std::string>> rows;
  std::optional<std::vector<std::string>> champion;
  std::string scripts, width;
  for (const std::vector<std::string>& line : lines) {
    if (line[0] == "row") rows.push_back(line);
    if (line[0] == "champion") champion = line;
    if (line[0] == "scripts") scripts = line.at(1);
    if (line[0] == "screenshot") width = line.at(1);
  }
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(rows[i][1], std::to_string(i + 1));
    EXPECT_EQ(rows[i][2], Cp437TextToUtf8(HarmlessText(names[i]))) << i;
    EXPECT_EQ(rows[i][3], Today());
    EXPECT_EQ(rows[i][4], WithSeparators(scores[i])) << i;
  }
  // The hostile names are text: the browser made no element of them.
  EXPECT_EQ(rows.front()[2], "<script>alert(1)</script>");
  EXPECT_NE(std::find(names.begin(), names.end(), "JANE DOE"), names.end());
  EXPECT_EQ(scripts, "0");
  ASSERT_TRUE(champion);
  EXPECT_EQ(*champion, (std::vector<std::string>{"champion", "<b>CHAMP</b>", "12,345"}));
  // The page rendered at a phone's width.
  EXPECT_EQ(width, "412");
}

TEST(WebPage, WithoutTheSettingsFileNothingMoreIsWritten) {
  ScratchDir node;
  WriteCallerNode(node);
  WritePlayerFile(HostilePlayers());
  PlayAVisit(node);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(node.Path())) {
    if (entry.path().filename() != ".stderr") names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"dorinfo1.def", "DaDave.ans", "DaDave.asc", "tolvex.dat",
                                          "tolvex.lck", "tolvex1.cfg"}));
}

// A page the checker must refuse: its verdict is worth something only if it can say no.
TEST(WebPage, TheCheckerRefusesAPageThatIsNotValid) {
  ScratchDir dir;
  dir.WriteFile("bad.html", "<!DOCTYPE html>\n<html><body><p>unclosed <b>tags</i></body>\n");
  std::string errors;
  BrowserLines(dir.Path() / "bad.html", errors);
  EXPECT_NE(errors.find("not valid HTML5"), std::string::npos) << errors;
}

}  // namespace
