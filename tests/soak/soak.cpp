// The soak: nine doors at once in one door directory, on one player file, across the turn of a
// month on a clock that every door reads moved by the same offset. Nodes 1 to 4 take their
// callers on COM1 to COM4 (a pty linked in the directory, the sysop's console a pty of its
// own), nodes 5 to 9 on standard input and output (a pty, as a BBS host hands it over). Each
// node is a process that calls again and again, playing games with seeded random picks; a
// tenth process kills doors (SIGKILL, SIGTERM, SIGHUP) and drops lines at random moments.
// Afterwards the shared files, the log and every ending are checked.
//
//   soak HARNESS SECONDS SEED [DIRECTORY]
//
// Exit code 0 when every check holds; each failure is a line on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/records/player_file.h"
#include "platform/files/files.h"
#include "platform/text/screen_model.h"
#include "tests/support/host_session.h"
#include "tests/support/line_pty.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int Nodes = 9;
constexpr int SerialNodes = 4;      // nodes 1..4 on COM1..COM4, the rest on standard I/O
constexpr int NamesPerNode = 10;    // 90 callers in all: the player file never fills
constexpr int BoundaryWindowS = 3;  // a game stored this near the month's turn may fall in either
constexpr int WaitMs = 10000;       // what a door may take to answer a key, on a loaded machine

const std::string MenuLine = "(I)nstructions - (H)igh Scores - (S)tart Game - (Q)uit";

struct Settings {
  std::string Harness;
  int Seconds = 10;
  unsigned Seed = 1;
  fs::path Directory;    // the door directory
  fs::path Control;      // the soak's own files: pids, results, kills
  long long Offset = 0;  // the doors' clock offset
  time_t Boundary = 0;   // the faked moment the month turns, as the system clock reads it
  time_t Deadline = 0;   // no call starts after this
};
Settings Soak;

std::string CallerName(int node, int k) {
  return "P" + std::to_string(node) + static_cast<char>('A' + k) + " SOAK";
}

// The first second of the month after the one of a day, in local time.
time_t NextMonthStart(int year, int month) {
  tm start{};
  start.tm_year = year - 1900 + (month == 12 ? 1 : 0);
  start.tm_mon = month % 12;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  return mktime(&start);
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::path partial = path.string() + ".new";
  std::ofstream(partial, std::ios::binary) << text;
  fs::rename(partial, path);
}

/*
** A node: calls one after another until the deadline.
*/
volatile sig_atomic_t DropLine = 0;  // the tenth process asks this node to hang up now
void AskedToDrop(int) {
  DropLine = 1;
}

// The caller's end of the line, whichever kind.
struct CallerSide {
  std::function<void(std::string_view)> Send;
  std::function<bool(const std::function<bool(const ScreenModel&)>&)> WaitUntil;
  std::function<const ScreenModel&()> Screen;
};

struct CallResult {
  std::string Name;
  pid_t Pid = -1;
  bool Completed = false;  // the game was stored: the make-up box followed it
  long long Score = 0;     // the game's score as the board showed it then
  long long FakeAt = 0;    // the faked moment it was seen
  bool Dropped = false;    // this node hung up on the door
  bool SawBoard = false;
  bool SawFarewell = false;  // the visit went to its end before any drop
  std::optional<ProgramEnd> End;
  std::string TermiosFault;  // a terminal not put back
};

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

long long ScoreShown(const ScreenModel& screen) {
  std::string shown = Trim(screen.RowText(11, 60, 75));
  std::erase(shown, ',');
  return std::atoll(shown.c_str());
}

// A visit: the menu, a game with random picks, the make-up box declined, no high scores. False
// as soon as something does not come (the door ended, or the line was dropped).
bool PlayVisit(CallerSide& caller, std::mt19937& random, CallResult& result) {
  auto shows = [](std::string text) {
    return [text](const ScreenModel& screen) { return ScreenShows(screen, text); };
  };
  if (!caller.WaitUntil(shows(MenuLine))) return false;
  result.SawBoard = true;
  caller.Send("s");
  if (!caller.WaitUntil([](const ScreenModel& screen) {
        return ScreenShows(screen, "Choose 20 numbers") || ScreenShows(screen, "Day or Quit?");
      }))
    return false;
  // A caller who played today is taken to the make-up days instead, and declines them.
  bool playing = !ScreenShows(caller.Screen(), "Day or Quit?");
  for (int turn = 1; playing && turn <= 10; ++turn) {
    std::vector<int> numbers(80);
    std::iota(numbers.begin(), numbers.end(), 1);
    std::shuffle(numbers.begin(), numbers.end(), random);
    int count = std::uniform_int_distribution<int>(1, 6)(random);
    std::string keys;
    for (int i = 0; i < count; ++i) {
      // Now and then a digit taken back with Backspace first.
      if (random() % 8 == 0) keys += std::to_string(random() % 10) + "\b";
      keys += std::to_string(numbers[static_cast<std::size_t>(i)]) + "\r";
    }
    caller.Send(keys);
    if (!caller.WaitUntil(shows("Count [" + std::to_string(count) + " ]"))) return false;
    caller.Send("s");
    const char* prompt = turn < 10 ? "ready for Next turn." : "Press Enter to Continue...";
    const std::string used = std::to_string(turn) + " ";
    if (!caller.WaitUntil([&](const ScreenModel& screen) {
          return ScreenShows(screen, prompt) &&
                 screen.RowText(7, 73, 72 + static_cast<int>(used.size())) == used;
        }))
      return false;
    caller.Send("\r");
    if (turn < 10 && !caller.WaitUntil([](const ScreenModel& screen) {
          return !ScreenShows(screen, "ready for Next turn.");
        }))
      return false;
  }
  if (!caller.WaitUntil(shows("Day or Quit? [M/Q]:"))) return false;
  if (playing) {
    // The box follows the store: the game is in the player file now.
    result.Completed = true;
    result.Score = ScoreShown(caller.Screen());
    result.FakeAt = static_cast<long long>(time(nullptr)) + Soak.Offset;
  }
  caller.Send("q");
  if (!caller.WaitUntil(shows("Would you like to see the High Scores? [Y/N]"))) return false;
  caller.Send("n");
  return caller.WaitUntil(shows("Thanks for Playing"));
}

// The caller's end waits for the door, and gives up when the door ended, when the tenth
// process asks for the line to drop, or when the soak is long over.
template <typename Far>
CallerSide SideOf(Far& far, const std::function<bool()>& doorEnded) {
  CallerSide side;
  side.Send = [&far](std::string_view bytes) { far.Send(bytes); };
  side.Screen = [&far]() -> const ScreenModel& { return far.Screen(); };
  side.WaitUntil = [&far, doorEnded](const std::function<bool(const ScreenModel&)>& condition) {
    auto over = [&] {
      if (time(nullptr) > Soak.Deadline + 10) DropLine = 1;
      return DropLine || doorEnded();
    };
    far.WaitUntil([&](const ScreenModel& screen) { return condition(screen) || over(); }, WaitMs);
    return condition(far.Screen()) && !DropLine;
  };
  return side;
}

// Which settings differ, for the report.
std::string Difference(const termios& a, const termios& b) {
  std::ostringstream text;
  text << std::oct;
  if (a.c_iflag != b.c_iflag) text << "iflag" << a.c_iflag << "/" << b.c_iflag << ",";
  if (a.c_oflag != b.c_oflag) text << "oflag" << a.c_oflag << "/" << b.c_oflag << ",";
  if (a.c_cflag != b.c_cflag) text << "cflag" << a.c_cflag << "/" << b.c_cflag << ",";
  if (a.c_lflag != b.c_lflag) text << "lflag" << a.c_lflag << "/" << b.c_lflag << ",";
  for (std::size_t i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) text << "cc" << i << ",";
  return text.str();
}

void WritePid(int node, pid_t pid) {
  WriteText(Soak.Control / ("node" + std::to_string(node) + ".pid"), std::to_string(pid));
}
void ForgetPid(int node) {
  fs::remove(Soak.Control / ("node" + std::to_string(node) + ".pid"));
}

std::vector<std::string> DoorArguments(int node) {
  std::vector<std::string> arguments{"--clock-offset=" + std::to_string(Soak.Offset),
                                     std::to_string(node)};
  if (node > SerialNodes) arguments.push_back("--stdio");
  return arguments;
}

bool KilledHard(const CallResult& result) {
  return result.End && !result.End->Exited && result.End->Signal == SIGKILL;
}

// After the visit: the door ends by itself soon, or it is stuck. What it still sends is read
// meanwhile, so that a full line never holds it up.
void AwaitEnd(const std::function<std::optional<ProgramEnd>(int)>& waitForEnd,
              const std::function<void()>& drain, const std::function<void()>& hangUp,
              CallResult& result) {
  for (std::int64_t until = TestClockMs() + WaitMs; TestClockMs() < until;) {
    if ((result.End = waitForEnd(0))) return;
    if (DropLine && !result.Dropped) {
      hangUp();
      result.Dropped = true;
    }
    if (!result.Dropped) drain();
    usleep(2000);
  }
  result.TermiosFault = "the-door-did-not-end";
}

void SerialCall(int node, std::mt19937& random, CallResult& result) {
  fs::remove(Soak.Directory / ("COM" + std::to_string(node)));
  LinePty line(Soak.Directory, node);
  PtySession console(Soak.Harness, DoorArguments(node), Soak.Directory);
  result.Pid = console.Pid();
  WritePid(node, result.Pid);
  CallerSide caller = SideOf(line, [&] { return console.WaitForEnd(0).has_value(); });
  result.SawFarewell = PlayVisit(caller, random, result);
  AwaitEnd([&](int timeoutMs) { return console.WaitForEnd(timeoutMs); }, [&] { line.ReadFor(50); },
           [&] { line.HangUp(); }, result);
  ForgetPid(node);
  if (KilledHard(result) || !result.End) return;
  if (!SameSettings(console.Settings(), console.SettingsBefore()))
    result.TermiosFault = "console-not-restored";
  if (!result.Dropped && !SameSettings(line.Settings(), line.SettingsBefore()))
    result.TermiosFault = "line-not-restored";
}

void StandardIoCall(int node, std::mt19937& random, CallResult& result) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    result.TermiosFault = "openpty-failed";
    return;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  SetCookedDefaults(slave);
  termios before{};
  tcgetattr(slave, &before);
  DoorLaunch launch;
  launch.Program = Soak.Harness;
  launch.Arguments = DoorArguments(node);
  launch.Directory = Soak.Directory;
  launch.Input = launch.Output = launch.Error = launch.ControllingTerminal = slave;
  result.Pid = LaunchDoor(launch);
  WritePid(node, result.Pid);
  std::optional<ProgramEnd> end;
  auto waitForEnd = [&](int timeoutMs) {
    if (!end) end = WaitForProcess(result.Pid, timeoutMs);
    return end;
  };
  {
    CallerEnd far(master);
    CallerSide caller = SideOf(far, [&] { return waitForEnd(0).has_value(); });
    result.SawFarewell = PlayVisit(caller, random, result);
    AwaitEnd(
        waitForEnd, [&] { far.ReadFor(50); }, [&] { far.Close(); }, result);
    // Looked at while the caller's end is still open: without it the pty is gone.
    termios after{};
    if (!KilledHard(result) && result.End && !result.Dropped && tcgetattr(slave, &after) == 0 &&
        !SameSettings(after, before))
      result.TermiosFault = "line-not-restored:" + Difference(before, after);
  }
  ForgetPid(node);
  close(slave);
}

void WriteDropFile(int node, const std::string& first) {
  WriteText(Soak.Directory / ("node" + std::to_string(node)) / "dorinfo1.def",
            ScratchDir::DosLines({"SOAK BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0",
                                  first, "SOAK", "SPRINGFIELD", "1", "100", "60"}));
}

// One node's process: calls until the deadline, a line of results for each.
int RunNode(int node) {
  struct sigaction drop {};
  drop.sa_handler = AskedToDrop;
  sigemptyset(&drop.sa_mask);
  sigaction(SIGUSR1, &drop, nullptr);
  std::mt19937 random(Soak.Seed * 100 + static_cast<unsigned>(node));
  std::ofstream results(Soak.Control / ("node" + std::to_string(node) + ".txt"));
  while (time(nullptr) < Soak.Deadline) {
    DropLine = 0;
    CallResult result;
    std::string first = CallerName(node, static_cast<int>(random() % NamesPerNode));
    first = first.substr(0, first.find(' '));
    result.Name = first;
    WriteDropFile(node, first);
    if (node <= SerialNodes) {
      SerialCall(node, random, result);
    } else {
      StandardIoCall(node, random, result);
    }
    results << result.Name << ' ' << result.Pid << ' ' << result.Completed << ' ' << result.Score
            << ' ' << result.FakeAt << ' ' << result.Dropped << ' ' << result.SawBoard << ' '
            << result.SawFarewell << ' ' << (result.End ? result.End->Exited : 0) << ' '
            << (result.End ? result.End->Code : -1) << ' ' << (result.End ? result.End->Signal : 0)
            << ' ' << (result.TermiosFault.empty() ? "-" : result.TermiosFault) << std::endl;
  }
  return 0;
}

/*
** The tenth process.
*/
// Told by the process's name, which the kernel takes from the program's file: a door run
// through an emulator (qemu-user for a cross build) has the emulator's path first on its
// command line, and the same name.
bool IsDoor(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name == "door_harness";
}

int RunKiller(const std::vector<pid_t>& nodes) {
  std::mt19937 random(Soak.Seed * 100 + 10);
  std::ofstream kills(Soak.Control / "kills.txt");
  while (time(nullptr) < Soak.Deadline) {
    usleep(std::uniform_int_distribution<unsigned>(150000, 700000)(random));
    int node = static_cast<int>(random() % Nodes) + 1;
    unsigned action = random() % 10;
    if (action < 4) {
      kill(nodes[static_cast<std::size_t>(node - 1)], SIGUSR1);
      continue;
    }
    std::ifstream pidFile(Soak.Control / ("node" + std::to_string(node) + ".pid"));
    pid_t pid = 0;
    if (!(pidFile >> pid) || pid <= 0 || !IsDoor(pid)) continue;
    int number = action < 6 ? SIGKILL : action < 8 ? SIGTERM : SIGHUP;
    kills << pid << ' ' << number << std::endl;
    kill(pid, number);
  }
  return 0;
}

/*
** The checks afterwards.
*/
std::vector<std::string> Failures;
void Fail(const std::string& what) {
  Failures.push_back(what);
}

struct Call {
  std::string Name;  // the first name; the last is SOAK
  int Node = 0;
  pid_t Pid = -1;
  bool Completed = false;
  long long Score = 0;
  long long FakeAt = 0;
  bool Dropped = false;
  bool SawBoard = false;
  bool SawFarewell = false;
  bool Exited = false;
  int Code = 0;
  int Signal = 0;
  std::string Fault;
};

std::vector<Call> ReadCalls() {
  std::vector<Call> calls;
  for (int node = 1; node <= Nodes; ++node) {
    std::ifstream in(Soak.Control / ("node" + std::to_string(node) + ".txt"));
    Call call;
    call.Node = node;
    while (in >> call.Name >> call.Pid >> call.Completed >> call.Score >> call.FakeAt >>
           call.Dropped >> call.SawBoard >> call.SawFarewell >> call.Exited >> call.Code >>
           call.Signal >> call.Fault)
      calls.push_back(call);
  }
  return calls;
}

std::string Describe(const Call& call) {
  return "node " + std::to_string(call.Node) + " pid " + std::to_string(call.Pid) + " (" +
         call.Name + " SOAK)";
}

void CheckEndings(const std::vector<Call>& calls) {
  std::multimap<pid_t, int> sent;
  std::ifstream in(Soak.Control / "kills.txt");
  pid_t pid = 0;
  int number = 0;
  while (in >> pid >> number) sent.emplace(pid, number);
  auto wasSent = [&](pid_t target, int signal) {
    auto [from, to] = sent.equal_range(target);
    return std::any_of(from, to, [&](const auto& entry) { return entry.second == signal; });
  };
  for (const Call& call : calls) {
    if (call.Fault != "-") Fail(Describe(call) + ": " + call.Fault);
    if (!call.Exited && call.Signal == 0) continue;  // never ended: told by its fault
    if (!call.Exited) {
      // A signal that comes while the program is still starting, before the door has taken
      // its signals, ends it the default way; the terminals were found as they were all the
      // same (checked with the call). A node on standard I/O that drops its line then sends
      // the door the SIGHUP of its controlling terminal.
      bool starting = !call.SawBoard && (call.Signal == SIGTERM || call.Signal == SIGHUP);
      bool hungUp = call.Signal == SIGHUP && call.Dropped && call.Node > SerialNodes;
      if ((call.Signal != SIGKILL && !starting) || !(wasSent(call.Pid, call.Signal) || hungUp))
        Fail(Describe(call) + ": died of signal " + std::to_string(call.Signal));
      continue;
    }
    bool expected = call.Code == 0 || (call.Code == 128 + SIGTERM && wasSent(call.Pid, SIGTERM)) ||
                    (call.Code == 128 + SIGHUP && wasSent(call.Pid, SIGHUP));
    if (!expected) Fail(Describe(call) + ": exit code " + std::to_string(call.Code));
  }
}

bool InPool(const std::string& name) {
  for (int node = 1; node <= Nodes; ++node)
    for (int k = 0; k < NamesPerNode; ++k)
      if (name == CallerName(node, k)) return true;
  return false;
}

// Which month a faked moment falls in: -1 before the turn, 1 after it, 0 too near to tell.
int SideOfTurn(long long fakeAt) {
  long long turn = static_cast<long long>(Soak.Boundary) + Soak.Offset;
  if (fakeAt < turn - BoundaryWindowS) return -1;
  if (fakeAt > turn + BoundaryWindowS) return 1;
  return 0;
}

std::string MonthOfTurn(int side) {
  time_t at = static_cast<time_t>(static_cast<long long>(Soak.Boundary) + Soak.Offset +
                                  (side < 0 ? -86400 : 86400));
  tm local{};
  localtime_r(&at, &local);
  std::string month = std::to_string(local.tm_mon + 1);
  return std::string(2 - std::min<std::size_t>(2, month.size()), '0') + month + "-" +
         std::to_string(local.tm_year + 1900);
}

void CheckPlayerFile(const std::vector<Call>& calls) {
  std::optional<std::string> bytes = ReadWholeFile((Soak.Directory / "tolvex.dat").string());
  if (!bytes) return Fail("no tolvex.dat");
  if (bytes->size() % 80 != 0)
    Fail("tolvex.dat is not whole records: " + std::to_string(bytes->size()));
  std::vector<PlayerRecord> records = ReadPlayerRecords(*bytes);
  if (records.size() * 80 != bytes->size()) Fail("tolvex.dat holds more than 99 records");
  std::set<std::string> months;
  std::map<std::string, std::int32_t> scores;
  for (const PlayerRecord& record : records) {
    if (!InPool(record.Name)) Fail("tolvex.dat: a record of nobody: '" + record.Name + "'");
    if (record.LastPlayed.size() != 10) Fail("tolvex.dat: a bad date: " + record.LastPlayed);
    months.insert(record.LastPlayed.substr(0, 2) + record.LastPlayed.substr(5));
    if (scores.count(record.Name)) Fail("tolvex.dat: two records of " + record.Name);
    scores[record.Name] = ScoreOf(record);
  }
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (ScoreOf(records[i]) > ScoreOf(records[i - 1])) Fail("tolvex.dat out of standings order");
  }
  if (months.size() > 1) Fail("tolvex.dat holds records of two months");
  // Every game completed in the month that the file holds is in it, with its score.
  std::string fileMonth = months.empty() ? "" : *months.begin();
  for (const Call& call : calls) {
    if (!call.Completed) continue;
    int side = SideOfTurn(call.FakeAt);
    if (side == 0 || MonthOfTurn(side) != fileMonth) continue;
    std::string name = call.Name + " SOAK";
    auto found = scores.find(name);
    if (found == scores.end()) {
      Fail("tolvex.dat lost the game of " + Describe(call));
    } else if (found->second != call.Score) {
      Fail("tolvex.dat holds " + std::to_string(found->second) + " for " + name +
           ", whose game scored " + std::to_string(call.Score));
    }
  }
}

std::vector<std::string> CrLfLines(const std::string& what, const std::string& text) {
  if (!text.empty() && text.substr(text.size() - std::min<std::size_t>(2, text.size())) != "\r\n")
    Fail(what + " does not end with CR LF");
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    if (line.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
      Fail(what + ": a broken line");
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

void CheckChampion(const std::vector<Call>& calls) {
  std::optional<std::string> text = ReadWholeFile((Soak.Directory / "ruzazor.dat").string());
  bool laterGames = std::any_of(calls.begin(), calls.end(), [](const Call& call) {
    return call.Completed && SideOfTurn(call.FakeAt) > 0;
  });
  bool earlierGames = std::any_of(calls.begin(), calls.end(), [](const Call& call) {
    return call.Completed && SideOfTurn(call.FakeAt) < 0;
  });
  if (!text) {
    if (laterGames && earlierGames) Fail("the month turned, and nobody was crowned");
    return;
  }
  std::vector<std::string> lines = CrLfLines("ruzazor.dat", *text);
  if (lines.size() != 2) return Fail("ruzazor.dat is not two lines");
  if (!InPool(lines[0])) Fail("ruzazor.dat crowns nobody: '" + lines[0] + "'");
  std::string score = lines[1];
  std::erase(score, ',');
  long long crowned = std::atoll(score.c_str());
  for (const Call& call : calls) {
    if (call.Completed && SideOfTurn(call.FakeAt) < 0 && call.Score > crowned)
      Fail("ruzazor.dat crowns " + lines[1] + ", below the game of " + Describe(call));
  }
}

// Each bulletin whole: the plain one in CR LF lines to its end, the ANSI one ending with the
// colours put back, as the last thing written.
void CheckBulletins() {
  if (std::optional<std::string> text = ReadWholeFile((Soak.Directory / "DaDave.asc").string()))
    CrLfLines("DaDave.asc", *text);
  if (std::optional<std::string> text = ReadWholeFile((Soak.Directory / "DaDave.ans").string())) {
    if (text->size() < 4 || text->substr(text->size() - 4) != "\x1b[0m")
      Fail("DaDave.ans is not whole");
    for (std::size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at + 1))
      if (at == 0 || (*text)[at - 1] != '\r')
        return Fail("DaDave.ans: a line not ended with CR LF");
  }
}

// The log is whole entries, dated by the doors' moved clock; every caller whose line was
// dropped in the middle of a visit that then ended by design has one.
void CheckLog(const std::vector<Call>& calls) {
  std::optional<std::string> text = ReadWholeFile((Soak.Directory / "tolvex.log").string());
  std::vector<std::string> lines =
      text ? CrLfLines("tolvex.log", *text) : std::vector<std::string>();
  if (lines.size() % 5 != 0) Fail("tolvex.log is not whole entries");
  const std::string days[] = {"       On " + MonthOfTurn(-1).substr(0, 3) + "31-2027  At ",
                              "       On " + MonthOfTurn(1).substr(0, 3) + "01-2027  At "};
  std::map<std::string, int> entries;
  for (std::size_t at = 0; at + 5 <= lines.size(); at += 5) {
    bool dated = lines[at + 2].rfind(days[0], 0) == 0 || lines[at + 2].rfind(days[1], 0) == 0;
    if (lines[at] != "  Tolvex On-Line Game error checking   " ||
        lines[at + 1] != "          carrier dropped!!           " || !dated ||
        lines[at + 3].rfind("           by ", 0) != 0 || !InPool(lines[at + 3].substr(14)))
      Fail("tolvex.log: a broken entry at line " + std::to_string(at + 1) + ": " + lines[at + 2]);
    ++entries[lines[at + 3].substr(14)];
  }
  std::map<std::string, int> dropped;
  for (const Call& call : calls) {
    if (call.Dropped && call.SawBoard && !call.SawFarewell && call.Exited && call.Code == 0)
      ++dropped[call.Name + " SOAK"];
  }
  for (const auto& [name, count] : dropped) {
    if (entries[name] < count)
      Fail("tolvex.log has " + std::to_string(entries[name]) + " entries for " + name +
           ", whose line was dropped " + std::to_string(count) + " times");
  }
}

void CheckNoProcessLeft() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd == Soak.Directory)
      Fail("process " + entry.path().filename().string() + " left");
  }
}

int Usage() {
  std::cerr << "usage: soak HARNESS SECONDS SEED [DIRECTORY]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  Soak.Harness = fs::absolute(argv[1]).string();
  Soak.Seconds = std::max(4, std::atoi(argv[2]));
  Soak.Seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  fs::path base;
  if (argc > 4) {
    base = fs::absolute(argv[4]);
    fs::remove_all(base);
    fs::create_directories(base);
  } else {
    char pattern[] = "/tmp/tolvex-soak-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Usage();
    base = pattern;
  }
  Soak.Directory = fs::canonical(base) / "doors";
  Soak.Control = fs::canonical(base) / "control";
  fs::create_directories(Soak.Directory);
  fs::create_directories(Soak.Control);

  // The month turns half-way: the doors' clock reads the last day of a January then.
  time_t now = time(nullptr);
  Soak.Boundary = now + Soak.Seconds / 2;
  Soak.Offset =
      static_cast<long long>(NextMonthStart(2027, 1)) - static_cast<long long>(Soak.Boundary);
  Soak.Deadline = now + Soak.Seconds;

  for (int node = 1; node <= Nodes; ++node) {
    fs::create_directories(Soak.Directory / ("node" + std::to_string(node)));
    std::string port = "COM" + std::to_string(node <= SerialNodes ? node : 1);
    WriteText(Soak.Directory / ("tolvex" + std::to_string(node) + ".cfg"),
              ScratchDir::DosLines({port, "NO", "1 node" + std::to_string(node) + "/dorinfo1.def",
                                    "DaDave.ans", "DaDave.asc"}));
  }

  std::vector<pid_t> nodes;
  for (int node = 1; node <= Nodes; ++node) {
    pid_t pid = fork();
    if (pid == 0) _exit(RunNode(node));
    nodes.push_back(pid);
  }
  pid_t killer = fork();
  if (killer == 0) _exit(RunKiller(nodes));

  for (pid_t pid : nodes) {
    if (!WaitForProcess(pid, (Soak.Seconds + 120) * 1000)) {
      Fail("a node did not finish");
      kill(pid, SIGKILL);
      WaitForProcess(pid);
    }
  }
  kill(killer, SIGKILL);
  WaitForProcess(killer);

  std::vector<Call> calls = ReadCalls();
  if (std::none_of(calls.begin(), calls.end(), [](const Call& call) { return call.Completed; }))
    Fail("no game was stored at all");
  CheckEndings(calls);
  CheckPlayerFile(calls);
  CheckChampion(calls);
  CheckBulletins();
  CheckLog(calls);
  CheckNoProcessLeft();

  auto count = [&](auto predicate) { return std::count_if(calls.begin(), calls.end(), predicate); };
  std::cout << "soak: " << Soak.Seconds << " s, seed " << Soak.Seed << ", " << calls.size()
            << " calls, " << count([](const Call& c) { return c.Completed; }) << " games stored ("
            << count([](const Call& c) { return c.Completed && SideOfTurn(c.FakeAt) < 0; })
            << " before the month turned, "
            << count([](const Call& c) { return c.Completed && SideOfTurn(c.FakeAt) > 0; })
            << " after), " << count([](const Call& c) { return c.Dropped; }) << " lines dropped, "
            << count([](const Call& c) { return !c.Exited && c.Signal != 0; }) << " doors killed\n";
  for (const std::string& failure : Failures) std::cerr << "soak: " << failure << "\n";
  if (Failures.empty() && argc <= 4) fs::remove_all(base);
  return Failures.empty() ? 0 : 1;
}
