// The door's benchmarks, taken from outside it: the real program on a pty, the figures read at
// the far end of its line and from the kernel's accounting of the process, each beside the same
// figure of a floor (`cat`, a shell) measured on the same kind of pty in the same run.
//
//   tolvex_bench --door PATH [--json PATH] [--idle-seconds N] [--samples N] [--runs N]
//                [--only VARIANT] [--callgrind VALGRIND]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/far_end.h"
#include "bench/instruction_count.h"
#include "bench/proc_stats.h"
#include "bench/report.h"
#include "bench/store_cost.h"
#include "bench/store_steps.h"
#include "door/board/game_screens.h"
#include "door/records/farewell.h"
#include "door/records/high_scores.h"
#include "door/records/make_up_days.h"
#include "door/records/player_file.h"
#include "platform/text/cp437.h"

namespace {

// Long enough for a machine loaded by builds; a run that works never waits it out.
constexpr int TimeoutMs = 30000;
// A screen is taken as whole once nothing more has come for this long.
constexpr int QuietMs = 300;

struct Options {
  std::string Door;
  std::string Json;
  int IdleSeconds = 20;
  int Samples = 500;
  int Runs = 50;
  std::string Only;       // one variant by name, or every variant
  std::string Callgrind;  // valgrind, to count instructions; none counted without it
};

// How a caller meets the door: its command line after the node number, the pty arrangement,
// and the speed its drop file gives.
struct Variant {
  std::string Name;
  Arrangement How;
  std::vector<std::string> Options;
  std::string Speed;  // "0 BAUD" is the caller at the local console
};

// The folders made so far and not yet removed, so that a failed run removes them too.
std::vector<std::filesystem::path> MadeFolders;

std::filesystem::path MadeFolder() {
  char pattern[] = "/tmp/tolvex-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  MadeFolders.push_back(pattern);
  return pattern;
}

void RemoveFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::erase(MadeFolders, folder);
}

// A node directory of its own for each run: the door's configuration as the set-up program
// writes it and a drop file of the BBS, with CR LF line ends as on the PC.
class NodeDir {
 public:
  explicit NodeDir(const Variant& variant) : path_(MadeFolder()) {
    Write("tolvex1.cfg", {"COM1", "NO", "1 dorinfo1.def", "bench.ans", "bench.asc"});
    Write("dorinfo1.def", {"BENCH BBS", "SYSOP", "", "COM1", variant.Speed + ",N,8,1", " 0",
                           "BENCH", "CALLER", "Springfield", "1", "100", "60"});
    // A month under way: thirty callers have played, this caller not yet.
    std::ofstream players(path_ / PlayerFileName, std::ios::binary);
    players << PlayerFileOf(30, TodayText());
  }
  ~NodeDir() { RemoveFolder(path_); }
  NodeDir(const NodeDir&) = delete;
  NodeDir& operator=(const NodeDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Write(const std::string& name, std::initializer_list<std::string_view> lines) {
    std::ofstream out(path_ / name, std::ios::binary);
    for (std::string_view line : lines) out << line << "\r\n";
  }
  std::filesystem::path path_;
};

Launch DoorLaunch(const Options& options, const Variant& variant, const NodeDir& node) {
  Launch launch;
  launch.Program = options.Door;
  launch.Arguments = {"1"};
  launch.Arguments.insert(launch.Arguments.end(), variant.Options.begin(), variant.Options.end());
  launch.Directory = node.Path();
  launch.How = variant.How;
  return launch;
}

Launch FloorLaunch(const std::string& program, std::vector<std::string> arguments) {
  Launch launch;
  launch.Program = program;
  launch.Arguments = std::move(arguments);
  launch.Directory = "/tmp";
  launch.How = Arrangement::RawPty;
  return launch;
}

[[noreturn]] void Fail(const std::string& what, const FarEnd& end) {
  std::fprintf(stderr, "tolvex_bench: %s; the far end shows:\n", what.c_str());
  for (int row = 1; row <= ScreenRows; ++row)
    std::fprintf(stderr, "  |%s|\n", Cp437TextToUtf8(end.Screen().RowText(row)).c_str());
  std::error_code ignored;
  for (const std::filesystem::path& directory : MadeFolders)
    std::filesystem::remove_all(directory, ignored);
  std::exit(1);
}

void Expect(bool held, const std::string& what, const FarEnd& end) {
  if (!held) Fail(what, end);
}

const char* const MenuText = "(S)tart Game";

// The value below which the given share of the samples lie (nearest rank).
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  std::size_t rank =
      static_cast<std::size_t>(share * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::int64_t StoredBytes(StoredScreen screen) {
  std::int64_t bytes = 0;
  for (std::string_view chunk : screen) bytes += static_cast<std::int64_t>(chunk.size());
  return bytes;
}

// The bytes of the door's first screen, up to its menu, at the far end of such a caller's line;
// nothing when the door does not show its menu to such a caller (a door without the
// arrangement refuses the command line or finds no line).
std::optional<std::string> FirstScreen(const Options& options, const Variant& variant) {
  NodeDir node(variant);
  FarEnd door(DoorLaunch(options, variant, node));
  if (!door.ReadUntilText(MenuText, TimeoutMs)) return std::nullopt;
  door.ReadUntilQuiet(QuietMs);
  return door.TakeRaw();
}

/*
** Bytes on the line, and the peak memory of a whole game.
*/
// Five picks a turn, different each turn.
void PickFive(FarEnd& door, int turn) {
  for (int pick = 0; pick < 5; ++pick) door.Send(std::to_string(turn + 10 * pick) + "\r");
  Expect(door.ReadUntilText("Count [5 ]", TimeoutMs), "five picks not counted", door);
}

void MeasureGame(const Options& options, const Variant& variant, Report& report,
                 std::int64_t catPeakKiB) {
  NodeDir node(variant);
  FarEnd door(DoorLaunch(options, variant, node));
  auto row = [&](const std::string& what, std::int64_t stored, std::uint64_t since) {
    report.Wire.push_back(
        {what, variant.Name, stored, static_cast<std::int64_t>(door.BytesRead() - since)});
  };

  Expect(door.ReadUntilText(MenuText, TimeoutMs), "no main menu", door);
  door.ReadUntilQuiet(QuietMs);
  row("board and menu", StoredBytes(BoardScreen), 0);

  std::uint64_t mark = door.BytesRead();
  door.Send("i");
  Expect(door.ReadUntilText("Tolvex Instructions", TimeoutMs), "no instructions", door);
  door.ReadUntilQuiet(QuietMs);
  row("instructions", -1, mark);
  mark = door.BytesRead();
  door.Send("\r");
  Expect(door.ReadUntilText(MenuText, TimeoutMs), "no menu after the instructions", door);
  door.ReadUntilQuiet(QuietMs);
  row("board again", StoredBytes(BoardScreen), mark);

  std::uint64_t gameStart = door.BytesRead();
  door.Send("s");
  Expect(door.ReadUntilText("Choose 20 numbers", TimeoutMs), "no pick panel", door);
  door.ReadUntilQuiet(QuietMs);
  row("grid and pick panel", StoredBytes(GridScreen), gameStart);

  std::uint64_t lastEnter = 0;
  for (int turn = 1; turn <= 10; ++turn) {
    mark = door.BytesRead();
    PickFive(door, turn);
    door.Send("s");
    const char* prompt = turn < 10 ? "ready for Next turn." : "Press Enter to Continue...";
    Expect(door.ReadUntilText(prompt, TimeoutMs), "turn " + std::to_string(turn) + " not drawn",
           door);
    lastEnter = door.BytesRead();
    door.Send("\r");
    if (turn < 10) {
      Expect(door.ReadUntil([&](const FarEnd& end) { return !end.Shows(prompt); }, TimeoutMs),
             "next turn not begun", door);
      door.ReadUntilQuiet(QuietMs);
    }
    if (turn == 1) row("one turn of five picks", -1, mark);
  }
  const char* const HighScoresQuestion = "the High Scores? [Y/N]";
  const char* const MakeUpQuestion = "Day or Quit? [M/Q]";
  Expect(door.ReadUntil(
             [&](const FarEnd& end) {
               return end.Shows(HighScoresQuestion) || end.Shows(MakeUpQuestion);
             },
             TimeoutMs),
         "no end of game", door);
  door.ReadUntilQuiet(QuietMs);
  row("a whole game of 10 turns", -1, gameStart);
  if (door.Shows(MakeUpQuestion)) {
    row("store and make-up days", StoredBytes(MakeUpScreen), lastEnter);
    mark = door.BytesRead();
    door.Send("q");
    Expect(door.ReadUntilText(HighScoresQuestion, TimeoutMs), "no end of the visit", door);
    door.ReadUntilQuiet(QuietMs);
    row("grid back after make-up", -1, mark);
  }

  // The peak is read while the door still runs, once it has drawn all but the farewell.
  std::optional<ProcessAccount> account = ReadProcessAccount(door.Pid());
  mark = door.BytesRead();
  door.Send("y");
  // Fifteen players a page; "C" goes on, and after the last page to the farewell.
  const char* const PageEnd = "(C)ontinue  or";
  const char* const Farewell = "Thanks for Playing";
  Expect(door.ReadUntilText(PageEnd, TimeoutMs), "no high scores", door);
  door.ReadUntilQuiet(QuietMs);
  std::uint64_t beforeKey = door.BytesRead();
  while (!door.Shows(Farewell)) {
    beforeKey = door.BytesRead();
    door.Send("c");
    Expect(
        door.ReadUntil([&](const FarEnd& end) { return end.BytesRead() > beforeKey; }, TimeoutMs),
        "no next page nor farewell", door);
    door.ReadUntilQuiet(QuietMs);
  }
  report.Wire.push_back({"high scores, 31 players", variant.Name, StoredBytes(HighScoreHeader),
                         static_cast<std::int64_t>(beforeKey - mark)});
  mark = beforeKey;
  Expect(door.WaitForEnd(TimeoutMs), "the door did not end", door);
  row("farewell", StoredBytes(FarewellScreen), mark);
  if (account) {
    report.Figures.push_back(
        {"peak resident memory", variant.Name, "KiB", static_cast<double>(account->PeakResidentKiB),
         static_cast<double>(catPeakKiB), "cat on a raw pty", RatioAtMost(1.0)});
  }
}

/*
** Idle CPU and wake-ups at the main menu.
*/
struct IdleFigures {
  double CpuPercent = 0;
  double TickPercent = 0;  // the same from the coarser clock ticks
  double WakeUpsPerSecond = 0;
  // The wake-ups a second that the turns of the wall clock's minute in the time allow.
  double MinuteTurnsPerSecond = 0;
};

std::int64_t WallMinute() {
  return static_cast<std::int64_t>(std::time(nullptr)) / 60;
}

IdleFigures MeasureIdle(FarEnd& process, int seconds) {
  process.ReadUntilQuiet(QuietMs);
  std::optional<ProcessAccount> before = ReadProcessAccount(process.Pid());
  std::int64_t startNs = NowNs();
  std::int64_t startMinute = WallMinute();
  process.ReadFor(seconds * 1000);
  std::int64_t minuteTurns = WallMinute() - startMinute;
  std::optional<ProcessAccount> after = ReadProcessAccount(process.Pid());
  double elapsedSeconds = static_cast<double>(NowNs() - startNs) / 1e9;
  IdleFigures figures;
  if (!before || !after) return figures;
  figures.CpuPercent =
      100.0 * static_cast<double>(after->CpuNs - before->CpuNs) / 1e9 / elapsedSeconds;
  figures.TickPercent = 100.0 * static_cast<double>(after->CpuTicks - before->CpuTicks) /
                        static_cast<double>(TicksPerSecond()) / elapsedSeconds;
  figures.WakeUpsPerSecond =
      static_cast<double>(after->VoluntarySwitches - before->VoluntarySwitches) / elapsedSeconds;
  figures.MinuteTurnsPerSecond = static_cast<double>(minuteTurns) / elapsedSeconds;
  return figures;
}

void MeasureDoorIdle(const Options& options, const Variant& variant, const IdleFigures& floor,
                     Report& report) {
  NodeDir node(variant);
  FarEnd door(DoorLaunch(options, variant, node));
  Expect(door.ReadUntilText(MenuText, TimeoutMs), "no main menu", door);
  IdleFigures idle = MeasureIdle(door, options.IdleSeconds);
  const std::string floorIs = "cat waiting on a raw pty";
  report.Figures.push_back({"idle CPU at the menu", variant.Name, "%", idle.CpuPercent,
                            floor.CpuPercent, floorIs, AtMost(0.05)});
  report.Figures.push_back({"idle CPU (clock ticks)", variant.Name, "%", idle.TickPercent,
                            floor.TickPercent, floorIs, AtMost(0.05)});
  report.Figures.push_back({"wake-ups at the menu", variant.Name, "1/s", idle.WakeUpsPerSecond,
                            floor.WakeUpsPerSecond, floorIs, AtMost(idle.MinuteTurnsPerSecond)});
}

/*
** Key to echo.
*/
// The microseconds from a digit typed into the entry field to its echo arriving; the digit is
// taken back out again afterwards.
double DoorEchoTime(FarEnd& door) {
  auto showsDigit = [](const FarEnd& end) { return end.Screen().Cell(17, 22).Character == '7'; };
  auto showsBlank = [](const FarEnd& end) { return end.Screen().Cell(17, 22).Character == ' '; };
  std::int64_t sent = NowNs();
  door.Send("7");
  Expect(door.ReadUntil(showsDigit, TimeoutMs), "no echo of the digit", door);
  double time = static_cast<double>(door.LastReadNs() - sent) / 1000.0;
  door.Send("\b");
  Expect(door.ReadUntil(showsBlank, TimeoutMs), "the digit was not taken back", door);
  return time;
}

// The microseconds from a byte written to cat to its echo arriving.
double CatEchoTime(FarEnd& cat) {
  std::uint64_t before = cat.BytesRead();
  std::int64_t sent = NowNs();
  cat.Send("7");
  Expect(cat.ReadUntil([&](const FarEnd& end) { return end.BytesRead() > before; }, TimeoutMs),
         "cat does not echo", cat);
  return static_cast<double>(cat.LastReadNs() - sent) / 1000.0;
}

// The door's echoes and cat's, taken in turn, so that both meet the machine as it is then.
void MeasureEcho(const Options& options, const Variant& variant, Report& report) {
  NodeDir node(variant);
  FarEnd door(DoorLaunch(options, variant, node));
  Expect(door.ReadUntilText(MenuText, TimeoutMs), "no main menu", door);
  door.Send("s");
  Expect(door.ReadUntilText("Choose 20 numbers", TimeoutMs), "no pick panel", door);
  door.ReadUntilQuiet(QuietMs);
  FarEnd cat(FloorLaunch("/bin/cat", {}));
  // cat is there once it echoes, and the door once it has echoed; neither first round trip is
  // counted.
  CatEchoTime(cat);
  DoorEchoTime(door);
  std::vector<double> times;
  std::vector<double> floor;
  InTurn(options.Samples, {[&] { times.push_back(DoorEchoTime(door)); },
                           [&] { floor.push_back(CatEchoTime(cat)); }});
  const std::string floorIs = "the same round trip through cat, in turn with the door's";
  report.Figures.push_back({"key to echo, median", variant.Name, "us", Median(times), Median(floor),
                            floorIs, RatioAtMost(1.5)});
  report.Figures.push_back({"key to echo, p99", variant.Name, "us", Percentile(times, 0.99),
                            Percentile(floor, 0.99), floorIs, AtMost(300)});
}

/*
** Start-up.
*/
// A door's first screen as one caller met it.
struct OfferedVariant {
  const Variant* How;
  std::string Screen;  // the bytes of the first screen at the far end
};

// One series of start-ups: a variant's door, or a floor.
struct StartUpSeries {
  const Variant* Door = nullptr;  // nothing for a floor
  Launch Floor;
  std::uint64_t ScreenBytes = 1;  // a start-up is over once these have come
  std::vector<double> FirstByteUs;
  std::vector<double> WholeScreenUs;
};

// One start-up: the microseconds from the fork to the first byte at the far end and to the
// last byte of its first screen.
void StartOnce(const Options& options, StartUpSeries& series) {
  std::optional<NodeDir> node;
  if (series.Door != nullptr) node.emplace(*series.Door);
  FarEnd process(node ? DoorLaunch(options, *series.Door, *node) : series.Floor);
  Expect(process.ReadUntil([&](const FarEnd& end) { return end.BytesRead() >= series.ScreenBytes; },
                           TimeoutMs),
         "the first screen did not come whole", process);
  series.FirstByteUs.push_back(static_cast<double>(process.FirstByteNs() - process.StartedNs()) /
                               1000.0);
  series.WholeScreenUs.push_back(static_cast<double>(process.LastReadNs() - process.StartedNs()) /
                                 1000.0);
}

void MeasureStartUps(const Options& options, const std::vector<OfferedVariant>& offered,
                     Report& report) {
  std::filesystem::path screens = MadeFolder();
  std::vector<StartUpSeries> series(1 + 2 * offered.size());
  series[0].Floor = FloorLaunch("/bin/sh", {"-c", "printf x"});
  for (std::size_t at = 0; at < offered.size(); ++at) {
    StartUpSeries& door = series[1 + 2 * at];
    StartUpSeries& cat = series[2 + 2 * at];
    door.Door = offered[at].How;
    door.ScreenBytes = cat.ScreenBytes = offered[at].Screen.size();
    std::filesystem::path screen = screens / ("screen" + std::to_string(at));
    std::ofstream(screen, std::ios::binary) << offered[at].Screen;
    cat.Floor = FloorLaunch("/bin/cat", {screen.string()});
  }
  // Every series once a round, so that a change in the machine's load falls on the doors and
  // the floors alike.
  std::vector<std::function<void()>> starts;
  for (StartUpSeries& one : series) starts.push_back([&options, &one] { StartOnce(options, one); });
  InTurn(options.Runs, starts);
  RemoveFolder(screens);

  const StartUpSeries& shell = series[0];
  for (std::size_t at = 0; at < offered.size(); ++at) {
    const StartUpSeries& door = series[1 + 2 * at];
    const StartUpSeries& cat = series[2 + 2 * at];
    const std::string& name = door.Door->Name;
    report.Figures.push_back({"start-up to first byte", name, "us", Median(door.FirstByteUs),
                              Median(shell.FirstByteUs), "a shell writing one byte",
                              RatioAtMost(1.3), Least(door.FirstByteUs), Least(shell.FirstByteUs)});
    report.Figures.push_back({"start-up to whole first screen", name, "us",
                              Median(door.WholeScreenUs), Median(cat.WholeScreenUs),
                              "cat writing the same " + std::to_string(door.ScreenBytes) + " bytes",
                              Goal{}, Least(door.WholeScreenUs), Least(cat.WholeScreenUs)});
  }
}

/*
** Instructions to the first byte.
*/
std::optional<InstructionCounts> CountedInstructions(const Options& options, const Launch& launch,
                                                     std::uint64_t screenBytes) {
  std::filesystem::path folder = MadeFolder();
  {
    FarEnd process(UnderCallgrind(launch, options.Callgrind, folder));
    Expect(process.ReadUntil([&](const FarEnd& end) { return end.BytesRead() >= screenBytes; },
                             TimeoutMs),
           "the first screen did not come whole under callgrind", process);
  }
  std::optional<InstructionCounts> count = CountedWrites(folder);
  RemoveFolder(folder);
  return count;
}

void MeasureInstructions(const Options& options, const std::vector<OfferedVariant>& offered,
                         Report& report) {
  std::optional<InstructionCounts> shell =
      CountedInstructions(options, FloorLaunch("/bin/sh", {"-c", "printf x"}), 1);
  std::vector<std::optional<InstructionCounts>> counts;
  std::optional<InstructionCounts> local;
  for (const OfferedVariant& variant : offered) {
    NodeDir node(*variant.How);
    counts.push_back(CountedInstructions(options, DoorLaunch(options, *variant.How, node),
                                         variant.Screen.size()));
    if (variant.How->How == Arrangement::LocalConsole) local = counts.back();
  }
  if (!local) report.Notes.push_back("no instructions per board byte without the local caller");
  for (std::size_t at = 0; at < offered.size(); ++at) {
    const std::string& name = offered[at].How->Name;
    if (!counts[at] || !shell) {
      report.Notes.push_back("no instruction count for the " + name + " caller");
      continue;
    }
    report.Figures.push_back(
        {"instructions to first byte", name, "", static_cast<double>(counts[at]->BeforeFirstWrite),
         static_cast<double>(shell->BeforeFirstWrite), "a shell writing one byte", Goal{}});

    // What a line costs beyond the local console to its whole first screen, spread over the
    // bytes of that screen, is the emulated serial port's price of a byte. (A line's first bytes
    // leave before the rest has gone through the port, so the first write tells nothing of it.)
    if (local && offered[at].How->How != Arrangement::LocalConsole) {
      report.Figures.push_back({"instructions to whole first screen", name, "",
                                static_cast<double>(counts[at]->BeforeSecondWrite),
                                static_cast<double>(local->BeforeFirstWrite),
                                "the local caller's first screen", Goal{}});
      report.Figures.push_back(
          {"instructions per board byte", name, "",
           static_cast<double>(counts[at]->BeforeSecondWrite - local->BeforeFirstWrite) /
               static_cast<double>(offered[at].Screen.size()),
           0, "the local caller's count taken off", AtMost(500)});
    }
  }
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int ReadCount(const char* text, const char* option) {
  int value = std::atoi(text);
  if (value <= 0) {
    std::fprintf(stderr, "tolvex_bench: %s wants a positive number\n", option);
    std::exit(2);
  }
  return value;
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int at = 1; at < argc; ++at) {
    std::string_view option = argv[at];
    if (at + 1 >= argc) {
      std::fprintf(stderr, "tolvex_bench: %s wants a value\n", argv[at]);
      std::exit(2);
    }
    const char* value = argv[++at];
    if (option == "--door") {
      options.Door = value;
    } else if (option == "--json") {
      options.Json = value;
    } else if (option == "--idle-seconds") {
      options.IdleSeconds = ReadCount(value, argv[at - 1]);
    } else if (option == "--samples") {
      options.Samples = ReadCount(value, argv[at - 1]);
    } else if (option == "--only") {
      options.Only = value;
    } else if (option == "--runs") {
      options.Runs = ReadCount(value, argv[at - 1]);
    } else if (option == "--callgrind") {
      options.Callgrind = value;
    } else {
      std::fprintf(stderr, "tolvex_bench: unknown option %s\n", argv[at - 1]);
      std::exit(2);
    }
  }
  if (options.Door.empty()) {
    std::fprintf(stderr, "tolvex_bench: --door PATH names the door to measure\n");
    std::exit(2);
  }
  options.Door = std::filesystem::absolute(options.Door).string();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ReadOptions(argc, argv);
  Report report;
  report.Notes.push_back("load average before: " + LoadAverage() + " on " +
                         std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores");

  const std::vector<Variant> variants = {
      {"local", Arrangement::LocalConsole, {}, "0 BAUD"},
      {"remote pty", Arrangement::RemoteLine, {}, "38400 BAUD"},
      {"stdio", Arrangement::CallerLine, {"--stdio"}, "38400 BAUD"},
      {"no terminal", Arrangement::RemoteNoTerminal, {}, "38400 BAUD"},
  };

  // The floors of the figures that are taken once for each variant.
  IdleFigures idleFloor;
  std::int64_t catPeakKiB = 0;
  {
    FarEnd cat(FloorLaunch("/bin/cat", {}));
    idleFloor = MeasureIdle(cat, options.IdleSeconds);
    if (std::optional<ProcessAccount> account = ReadProcessAccount(cat.Pid()))
      catPeakKiB = account->PeakResidentKiB;
  }

  std::vector<OfferedVariant> offered;
  for (const Variant& variant : variants) {
    if (!options.Only.empty() && variant.Name != options.Only) continue;
    std::optional<std::string> screen = FirstScreen(options, variant);
    if (!screen) {
      report.Notes.push_back("the door does not offer the " + variant.Name + " caller");
      continue;
    }
    offered.push_back({&variant, *screen});
    std::fprintf(stderr, "measuring the %s caller...\n", variant.Name.c_str());
    MeasureGame(options, variant, report, catPeakKiB);
    MeasureDoorIdle(options, variant, idleFloor, report);
    MeasureEcho(options, variant, report);
  }
  std::fprintf(stderr, "measuring start-ups, %d rounds...\n", options.Runs);
  MeasureStartUps(options, offered, report);
  if (options.Callgrind.empty()) {
    report.Notes.push_back("instructions not counted: no valgrind given (--callgrind)");
  } else {
    std::fprintf(stderr, "counting instructions...\n");
    MeasureInstructions(options, offered, report);
  }

  std::fprintf(stderr, "measuring the store...\n");
  StoreFigures store =
      MeasureStoreCost(options.Samples / 5 + 1, std::max(1, options.IdleSeconds / 4));
  report.Figures.push_back({"StoreScore, 99 records", "one node", "us", store.MedianUs,
                            store.FloorMedianUs, "a locked read and crash-safe rewrite of the file",
                            RatioAtMost(1.1)});
  report.Figures.push_back({"stores, nine nodes at once", "nine nodes", "1/s",
                            store.NineNodesPerSecond, store.FloorNinePerSecond,
                            "nine processes doing the rewrite", Goal{}});
  // A file that another program made far longer: its tail costs the store the copy, never the
  // memory to hold it.
  constexpr std::uint64_t LongTailBytes = std::uint64_t{1} << 30;
  TailStoreFigures tail = MeasureTailStore(LongTailBytes);
  report.Figures.push_back({"store, 1 GiB tail: lock held", "one node", "ms", tail.LockMs,
                            tail.FloorLockMs, "the file copied in pieces under the lock",
                            RatioAtMost(1.5)});
  report.Figures.push_back({"store, 1 GiB tail: memory", "one node", "KiB", tail.PeakGrowthKiB,
                            tail.FloorPeakGrowthKiB, "the file copied in pieces under the lock",
                            AtMost(1000)});

  report.Notes.push_back("load average after: " + LoadAverage());
  report.Notes.push_back("idle over " + std::to_string(options.IdleSeconds) + " s, " +
                         std::to_string(options.Samples) + " echo samples, " +
                         std::to_string(options.Runs) +
                         " start-ups of each door and floor in interleaved rounds");
  std::fputs(FormatTable(report).c_str(), stdout);
  if (!options.Json.empty()) {
    std::ofstream out(options.Json, std::ios::binary);
    out << FormatJson(report);
    if (!out) {
      std::fprintf(stderr, "tolvex_bench: cannot write %s\n", options.Json.c_str());
      return 1;
    }
  }
  return 0;
}
