// The standings' web page as a board's web site serves it: written by a real store of the door
// where tolvex.ini names it, valid HTML5, and shown by headless Chromium with the players in
// the file's order, hostile names as plain text, and the scores; not written at all without the
// settings file. The league's page likewise, written by real exchanges of three boards.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  ASSERT_TRUE(PlayAndLeave([&](std::string_view keys) { door.Send(keys); },
                           [&](const auto& condition) {
                             return door.WaitUntil([&](const TerminalReader& terminal) {
                               return condition(terminal.Screen());
                             });
                           }))
      << door.Terminal().Dump();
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

// Runs tolvleague in a board's folder; its exit code, and its output in output.
int RunLeague(const std::filesystem::path& folder, const std::string& command,
              std::string& output) {
  const std::filesystem::path said = folder / "tolvleague.out";
  const int status = std::system(("cd '" + folder.string() + "' && " + TOLVLEAGUE_BINARY + " " +
                                  command + " >tolvleague.out 2>&1")
                                     .c_str());
  output = ReadWholeFile(said.string()).value_or("");
  std::filesystem::remove(said);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Three boards of a league, whose board names on the roster and players' names are hostile,
// exchange with real runs of tolvleague; the third board's page then holds every board's
// players ranked together and the boards ranked by their best, all of it as text.
TEST(WebPage, TheLeaguesPageShowsEveryBoardsPlayersInOrderAndHostileNamesAsText) {
  ScratchDir root;
  const std::vector<std::string> boardNames = {"<b>Home</b> BBS", "A&B \"Q\" 'BBS'",
                                               "<script>x()</script>"};
  const std::vector<std::vector<RecordFields>> players = {
      {{"<script>alert(1)</script>", "01-04-2027", "5000"}},
      {{"A&B \x82", "01-05-2027", "9000"}, {"<img src=x onerror=y>", "01-05-2027", "700"}},
      {{"PLAIN", "01-06-2027", "300"}}};
  std::string roster = "league 9\n";
  for (int n = 1; n <= 3; ++n) {
    const std::filesystem::path folder = root.Path() / ("board" + std::to_string(n));
    std::filesystem::create_directories(folder / "inbound");
    std::filesystem::current_path(folder);
    WritePlayerFile(players[static_cast<std::size_t>(n - 1)]);
    std::filesystem::current_path(root.Path());
    root.WriteFile(
        "board" + std::to_string(n) + "/tolvex.ini",
        "[league]\nboard = " + std::to_string(n) +
            "\nleague = 9\nroster = ../roster.txt\nfilebox = boxes\ninbound = inbound\n");
    std::string said;
    ASSERT_EQ(RunLeague(folder, "keygen", said), 0) << said;
    const std::string mark = "public key for the roster: ";
    ASSERT_NE(said.find(mark), std::string::npos) << said;
    roster += "board " + std::to_string(n) + " 1:100/" + std::to_string(n) + " " +
              said.substr(said.find(mark) + mark.size(), 64) + " " +
              boardNames[static_cast<std::size_t>(n - 1)] + "\n";
  }
  root.WriteFile("roster.txt", roster);
  for (int n = 1; n <= 2; ++n) {
    std::string said;
    ASSERT_EQ(RunLeague(root.Path() / ("board" + std::to_string(n)), "exchange", said), 0) << said;
    // The mailer's part: board 3's file box goes to its inbound.
    const std::filesystem::path box =
        root.Path() / ("board" + std::to_string(n)) / "boxes" / "1.100.3.0";
    for (const auto& entry : std::filesystem::directory_iterator(box))
      std::filesystem::rename(entry.path(),
                              root.Path() / "board3" / "inbound" / entry.path().filename());
  }
  std::string said;
  ASSERT_EQ(RunLeague(root.Path() / "board3", "exchange", said), 0) << said;

  std::string errors;
  const std::vector<std::vector<std::string>> lines =
      BrowserLines(root.Path() / "board3" / "league.html", errors);
  ASSERT_EQ(errors, "");
  std::vector<std::vector<std::string>> shown;
  std::string title, scripts;
  for (const std::vector<std::string>& line : lines) {
    if (line[0] == "cells") shown.push_back(line);
    if (line[0] == "title") title = line.at(1);
    if (line[0] == "scripts") scripts = line.at(1);
  }
  const std::vector<std::vector<std::string>> expected = {
      {"cells", "players", "1", "A&B \xC3\xA9", "A&B \"Q\" 'BBS'", "9,000"},
      {"cells", "players", "2", "<script>alert(1)</script>", "<b>Home</b> BBS", "5,000"},
      {"cells", "players", "3", "<img src=x onerror=y>", "A&B \"Q\" 'BBS'", "700"},
      {"cells", "players", "4", "PLAIN", "<script>x()</script>", "300"},
      {"cells", "boards", "1", "A&B \"Q\" 'BBS'", "2", "9,000"},
      {"cells", "boards", "2", "<b>Home</b> BBS", "1", "5,000"},
      {"cells", "boards", "3", "<script>x()</script>", "1", "300"},
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(title, "League 9 standings  -  January 2027");
  // The hostile names are text: the browser made no element of them.
  EXPECT_EQ(scripts, "0");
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
