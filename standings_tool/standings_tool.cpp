// The standings tool's actions. Each change reads both shared files, changes the table and
// rewrites them under one exclusive lock on tolvex.lck, as a store does; the bulletins of
// every configured node follow under the same lock, so that they show the table just written.
#include "standings_tool/standings_tool.h"

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "door/caller/terminal_output.h"
#include "door/records/high_scores.h"
#include "door/records/player_state.h"
#include "door/records/standings_edit.h"
#include "door/records/web_page.h"
#include "door/startup/comm_values.h"
#include "door/startup/node_config.h"
#include "platform/files/files.h"
#include "platform/line/tty_line.h"
#include "platform/seam/platform.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/text/cp437.h"
#include "platform/text/text_lines.h"
#include "platform/text/utf8.h"
#include "standings_tool/tool_output.h"

namespace {

constexpr int NoSuchPlayerCode = 1;
constexpr int CommandLineMistakeCode = 2;

// The wait for the lock is told once it has lasted a second, as the door tells its caller.
constexpr unsigned WaitToldAfterMs = 1000;

void Print(const std::string& line) {
  if (!WriteToolAnswer(line + "\n")) EndProgram(errno);
}

[[noreturn]] void Fail(int code, const std::string& line) {
  WriteToolComplaint("tolvscore: " + line + "\n");
  EndProgram(code);
}

[[noreturn]] void FailOnFile(int error, const std::string& path) {
  Fail(error, FileErrorText(error, path));
}

[[noreturn]] void UsageMistake(const std::string& what);

// A name as the sysop typed it, in UTF-8, as the player file holds it, in code page 437. A
// character that code page 437 lacks would be dropped and the name would name another player:
// such a name is refused.
std::string RecordNameOf(std::string_view typed) {
  Utf8LineDecoder decoder;
  std::string name = decoder.Decode(typed);
  if (Cp437TextToUtf8(name) != typed)
    UsageMistake("a name with a character that no name in the standings can hold: " +
                 HarmlessText(typed));
  return name;
}

// A name from the player file as the sysop's terminal shows it.
std::string ShownName(std::string_view recordName) {
  return Cp437TextToUtf8(HarmlessText(recordName));
}

void Replace(const std::string& path, std::string_view content) {
  if (int error = ReplaceFile(path, content)) FailOnFile(error, path);
}

// The bulletins that the nodes' configurations name, each once, as the door resolves them.
std::vector<std::string> ConfiguredBulletins(std::vector<std::string>& plain) {
  std::vector<std::string> ansi;
  std::set<std::string> seen;
  const std::string savedNode = NodeText;
  for (char node = '1'; node <= '9'; ++node) {
    NodeText = std::string(1, node);
    std::optional<std::string> text = ReadWholeFile(ResolveDosPath(NodeConfigName()));
    if (!text) continue;
    TakeNodeConfigText(*text);
    const std::string ansiPath = ResolveDosPath(NodeConfig.AnsiBulletinPath);
    const std::string plainPath = ResolveDosPath(NodeConfig.AsciiBulletinPath);
    if (seen.insert("a" + ansiPath).second) ansi.push_back(ansiPath);
    if (seen.insert("p" + plainPath).second) plain.push_back(plainPath);
  }
  NodeText = savedNode;
  return ansi;
}

// The web page, when tolvex.ini names one, and every bulletin rewritten from the files as they
// are now.
void WriteEveryBulletin(const StandingsFiles& files) {
  std::vector<std::string> plain;
  const std::vector<std::string> ansi = ConfiguredBulletins(plain);
  const Standings standings = StandingsOf(files);
  std::string page;
  if (int error = WriteStandingsPage(standings, page)) FailOnFile(error, page);
  if (!page.empty()) Print("Wrote " + HarmlessText(page));
  if (ansi.empty()) {
    Print("No tolvex1.cfg to tolvex9.cfg here: no bulletin to write.");
    return;
  }
  for (const std::string& path : ansi) {
    Replace(path, AnsiBulletin(standings));
    Print("Wrote " + Cp437TextToUtf8(HarmlessText(path)));
  }
  for (const std::string& path : plain) {
    Replace(path, PlainBulletin(standings));
    Print("Wrote " + Cp437TextToUtf8(HarmlessText(path)));
  }
}

// Runs the change under the exclusive lock: the files read, changed by edit, and then the
// bulletins. edit returns false when it changed nothing, and the files are then left alone.
void UnderTheLock(const std::function<bool(StandingsFiles&)>& edit) {
  bool told = false;
  const int error = WithFileLock(
      LockFileName, true,
      [&] {
        StandingsFiles files;
        if (int readError = ReadStandingsFiles(files)) FailOnFile(readError, PlayerFileName);
        if (!edit(files)) return;
        WriteEveryBulletin(files);
      },
      [&](unsigned waitedMs) {
        if (told || waitedMs < WaitToldAfterMs) return;
        told = true;
        WriteToolComplaint("Waiting for another node to finish with the standings...\n");
      });
  if (error != 0) FailOnFile(error, LockFileName);
}

std::string JsonText(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string ScoreWithSeparators(std::int32_t score) {
  std::string text = std::to_string(score);
  FormatThousands(text);
  return text;
}

void ListStandings(bool json) {
  StandingsFiles files;
  const int error = WithFileLock(LockFileName, false, [&] {
    if (int readError = ReadStandingsFiles(files)) FailOnFile(readError, PlayerFileName);
  });
  if (error != 0) FailOnFile(error, LockFileName);
  const Standings standings = StandingsOf(files);
  const std::vector<PlayerRecord>& players = *standings.Players;
  if (!json) {
    Print("Champion: " + ShownName(standings.Champion.ChampionName) + " - " +
          ShownName(standings.Champion.ChampionScore));
    for (std::size_t place = 1; place <= players.size(); ++place) {
      const PlayerRecord& record = players[place - 1];
      std::string line = std::to_string(place) + ". " + ShownName(record.Name);
      Print(line + "  " + ScoreWithSeparators(ScoreOf(record)) + "  " +
            HarmlessText(record.LastPlayed));
    }
    if (players.empty()) Print("No player this month.");
    return;
  }
  std::string champion = standings.Champion.ChampionScore;
  std::erase(champion, ',');
  std::string out =
      "{\"champion\":{\"name\":" + JsonText(ShownName(standings.Champion.ChampionName)) +
      ",\"score\":" + std::to_string(NumberOf(champion)) + "},\"players\":[";
  for (std::size_t place = 1; place <= players.size(); ++place) {
    const PlayerRecord& record = players[place - 1];
    if (place > 1) out += ",";
    out += "{\"place\":" + std::to_string(place) + ",\"name\":" + JsonText(ShownName(record.Name)) +
           ",\"score\":" + std::to_string(ScoreOf(record)) +
           ",\"last_played\":" + JsonText(HarmlessText(record.LastPlayed)) +
           ",\"days\":" + JsonText(HarmlessText(record.Days)) + "}";
  }
  Print(out + "]}");
}

void WriteTable(const StandingsFiles& files) {
  Replace(PlayerFileName, PlayerFileText(files.Players) + files.Unused);
}

void RemoveAction(const std::string& typed) {
  const std::string name = RecordNameOf(typed);
  UnderTheLock([&](StandingsFiles& files) {
    if (!RemovePlayer(files.Players, name))
      Fail(NoSuchPlayerCode, "no player named " + ShownName(name) + " in the standings");
    WriteTable(files);
    Print("Removed " + ShownName(name) + " from the standings.");
    return true;
  });
}

void RenameAction(const std::string& typedFrom, const std::string& typedTo, bool merge) {
  const std::string from = RecordNameOf(typedFrom);
  const std::string to = RecordNameOf(typedTo);
  if (to.empty() || to.size() > NameCapacity)
    Fail(CommandLineMistakeCode,
         "a new name needs 1 to " + std::to_string(NameCapacity) + " characters: " + ShownName(to));
  UnderTheLock([&](StandingsFiles& files) {
    switch (RenamePlayer(files.Players, from, to, merge)) {
      case RenameOutcome::NoSuchPlayer:
        Fail(NoSuchPlayerCode, "no player named " + ShownName(from) + " in the standings");
      case RenameOutcome::NameTaken:
        Fail(CommandLineMistakeCode, "a player named " + ShownName(to) +
                                         " is already in the standings: give --merge to join "
                                         "the two records");
      case RenameOutcome::Renamed:
        WriteTable(files);
        Print("Renamed " + ShownName(from) + " to " + ShownName(to) + ".");
        return true;
      case RenameOutcome::Merged:
        WriteTable(files);
        Print("Merged " + ShownName(from) + " into " + ShownName(to) + ".");
        return true;
    }
    return false;
  });
}

// The month again, as the month's turn starts it: the champion written first, so that a crash
// between the two rewrites leaves the old table, whose leader is crowned again by a rerun.
void NewMonthAction(bool crown) {
  UnderTheLock([&](StandingsFiles& files) {
    if (crown && !files.Players.empty()) {
      const PlayerRecord& leader = files.Players.front();
      Replace(ChampionFileName, ChampionFileText(leader));
      files.Champion =
          ChampionRecord{HarmlessText(leader.Name), ScoreWithSeparators(ScoreOf(leader))};
      Print("Crowned " + ShownName(leader.Name) + " last month's champion.");
    } else if (crown) {
      Print("No player to crown: the champion stays.");
    }
    files.Players.clear();
    files.Unused.clear();
    WriteTable(files);
    Print("Started the month again: the standings are empty.");
    return true;
  });
}

void BulletinsAction() {
  UnderTheLock([](StandingsFiles&) { return true; });
}

// The arguments after the action, its options taken out.
struct ActionArguments {
  std::vector<std::string> Words;
  std::set<std::string> Options;
};

ActionArguments SplitArguments(int argc, const char* const* argv) {
  ActionArguments split;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--")) {
      split.Options.insert(argument);
    } else {
      split.Words.push_back(argument);
    }
  }
  return split;
}

[[noreturn]] void UsageMistake(const std::string& what) {
  Fail(CommandLineMistakeCode, what + " (tolvscore --help says how)");
}

// Refuses words and options that the action does not take.
void Expect(const ActionArguments& split, std::size_t words, const std::set<std::string>& options) {
  if (split.Words.size() != words)
    UsageMistake("this action takes " + std::to_string(words) + " name" + (words == 1 ? "" : "s"));
  for (const std::string& option : split.Options) {
    if (!options.contains(option)) UsageMistake("unknown option for this action: " + option);
  }
}

}  // namespace

void RunStandingsAction(int argc, const char* const* argv) {
  if (argc < 2) UsageMistake("no action given");
  const std::string action = argv[1];
  const ActionArguments split = SplitArguments(argc, argv);
  if (action == "list") {
    Expect(split, 0, {"--json"});
    ListStandings(split.Options.contains("--json"));
  } else if (action == "remove") {
    Expect(split, 1, {});
    RemoveAction(split.Words[0]);
  } else if (action == "rename") {
    Expect(split, 2, {"--merge"});
    RenameAction(split.Words[0], split.Words[1], split.Options.contains("--merge"));
  } else if (action == "new-month") {
    Expect(split, 0, {"--crown"});
    NewMonthAction(split.Options.contains("--crown"));
  } else if (action == "bulletins") {
    Expect(split, 0, {});
    BulletinsAction();
  } else {
    UsageMistake("unknown action: " + action);
  }
}

int RunStandingsTool(int argc, const char* const* argv) {
  // No console: the tool's words are plain lines; the platform gives the waits and the signals.
  KeepToolStandardError();
  InstallTerminalPlatform(OpenTtyLine, ConsolePlace::Nowhere);
  return RunProgram([&] { RunStandingsAction(argc, argv); });
}
