// The league on a real mail network: three boards, each a door folder of its own with a real
// game stored, and a binkd of its own on loopback. Boards 1 and 2 send through Binkley-style
// outbounds, board 3 through file boxes; binkd carries the packets both ways, and every board
// ends with the same league table. A tampered packet that binkd carries is refused, and board 3,
// its mailer down for three days of play, catches up when it comes back.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/league/league_table.h"
#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "tests/support/caller_node.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"
#include "tests/support/whole_game.h"

namespace fs = std::filesystem;

namespace {

// The longest any one delivery may take; binkd rescans its outbound every second.
constexpr int DeliveryTimeoutMs = 30000;

struct ProgramRun {
  int Code = -1;
  std::string Output;
};

// Starts a program in a folder, its standard output and error appended to a file there.
pid_t StartIn(const fs::path& folder, const std::string& program,
              const std::vector<std::string>& arguments, const char* output) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    FILE* file = std::fopen(output, "a");
    if (file == nullptr) _exit(126);
    dup2(fileno(file), 1);
    dup2(fileno(file), 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Runs a program in a folder to its end, with its standard output and error kept.
ProgramRun RunIn(const fs::path& folder, const std::string& program,
                 const std::vector<std::string>& arguments) {
  pid_t pid = StartIn(folder, program, arguments, ".run-output");
  ProgramRun run;
  std::optional<ProgramEnd> end = WaitForProcess(pid, DeliveryTimeoutMs);
  if (end && end->Exited) run.Code = end->Code;
  if (!end) {
    kill(pid, SIGKILL);
    WaitForProcess(pid);
  }
  run.Output = ReadWholeFile((folder / ".run-output").string()).value_or("");
  fs::remove(folder / ".run-output");
  return run;
}

// A port on loopback that nothing listens on at the moment.
int FreePort() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  close(listener);
  return ntohs(address.sin_port);
}

bool WaitFor(const std::function<bool()>& condition) {
  for (std::int64_t start = TestClockMs(); TestClockMs() - start < DeliveryTimeoutMs;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

struct Board {
  int Number = 0;
  std::unique_ptr<ScratchDir> Folder;
  int Port = 0;
  pid_t Mailer = -1;
  fs::path Dir() const { return Folder->Path(); }
  std::string Address() const { return "1:100/" + std::to_string(Number); }
};

class LeagueOverBinkd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BINKD_PROGRAM)) << BINKD_PROGRAM << " (scripts/install-deps.sh)";
    for (int n = 1; n <= 3; ++n) {
      Board board;
      board.Number = n;
      board.Folder = std::make_unique<ScratchDir>();
      board.Port = FreePort();
      // The mailer needs every folder it is told of, a file box for each node included.
      for (const char* folder :
           {"outbound", "inbound", "inbound-insecure", "boxes/1.100.1.0", "boxes/1.100.2.0"})
        fs::create_directories(board.Dir() / folder);
      boards_.push_back(std::move(board));
    }
    std::string roster = "# a league of three boards on loopback\nleague 5\n";
    for (Board& board : boards_) {
      ProgramRun key = RunIn(board.Dir(), TOLVLEAGUE_BINARY, {"keygen"});
      ASSERT_EQ(key.Code, 0) << key.Output;
      std::size_t at = key.Output.find("public key for the roster: ");
      ASSERT_NE(at, std::string::npos) << key.Output;
      roster += "board " + std::to_string(board.Number) + " " + board.Address() + " " +
                key.Output.substr(at + 27, 64) + " Board " + std::to_string(board.Number) +
                " <BBS>\n";
    }
    for (Board& board : boards_) {
      board.Folder->WriteFile("roster.txt", roster);
      std::string mail = board.Number == 3 ? "filebox = boxes\n" : "outbound = outbound\n";
      board.Folder->WriteFile("tolvex.ini", "[league]\nboard = " + std::to_string(board.Number) +
                                                "\nleague = 5\n" + mail +
                                                "inbound = inbound\ninbound = inbound-insecure\n");
      WriteMailerConfig(board);
    }
  }

  void TearDown() override {
    for (Board& board : boards_) StopMailer(board);
    // Each folder puts back the working folder it found, so they go last made first.
    while (!boards_.empty()) boards_.pop_back();
  }

  void WriteMailerConfig(const Board& board) const {
    std::string dir = board.Dir().string();
    std::string config =
        "domain fidonet " + dir + "/outbound 1\naddress " + board.Address() +
        "@fidonet\nsysname \"Board " + std::to_string(board.Number) +
        "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n"
        "nodeinfo 115200,TCP,BINKP\nbindaddr 127.0.0.1\niport " +
        std::to_string(board.Port) + "\nlog " + dir + "/binkd.log\nloglevel 4\nconlog 0\ninbound " +
        dir + "/inbound\ninbound-nonsecure " + dir + "/inbound-insecure\n" +
        "rescan-delay 1\ncall-delay 1\ntry 0\nhold 0\npid-file " + dir + "/binkd.pid\n";
    for (const Board& other : boards_) {
      if (other.Number == board.Number) continue;
      config += "node " + other.Address() + "@fidonet 127.0.0.1:" + std::to_string(other.Port) +
                " secret";
      // Board 3's mailer sends what its file boxes hold, one box a node.
      if (board.Number == 3)
        config += " - " + dir + "/boxes/1.100." + std::to_string(other.Number) + ".0";
      config += "\n";
    }
    board.Folder->WriteFile("binkd.cfg", config);
  }

  void StartMailer(Board& board, const std::vector<std::string>& polls = {}) const {
    std::vector<std::string> arguments;
    for (const std::string& node : polls) arguments.insert(arguments.end(), {"-P", node});
    arguments.push_back("binkd.cfg");
    pid_t pid = StartIn(board.Dir(), BINKD_PROGRAM, arguments, "binkd.out");
    board.Mailer = pid;
  }

  static void StopMailer(Board& board) {
    if (board.Mailer < 0) return;
    kill(board.Mailer, SIGTERM);
    if (!WaitForProcess(board.Mailer, 5000)) {
      kill(board.Mailer, SIGKILL);
      WaitForProcess(board.Mailer);
    }
    board.Mailer = -1;
  }

  // A real game on the board's door, by a caller of the given first name.
  static void PlayGame(const Board& board, const std::string& firstName) {
    DropFileCaller caller;
    caller.FirstName = firstName;
    WriteCallerNode(*board.Folder, caller);
    PtySession door(TOLVEX_BINARY, {"1"}, board.Dir());
    ASSERT_TRUE(door.WaitForText("(S)tart Game")) << door.Terminal().Dump();
    ASSERT_TRUE(PlayAndLeave([&](std::string_view keys) { door.Send(keys); },
                             [&](const auto& condition) {
                               return door.WaitUntil([&](const TerminalReader& terminal) {
                                 return condition(terminal.Screen());
                               });
                             }))
        << door.Terminal().Dump();
    std::optional<ProgramEnd> end = door.WaitForEnd();
    ASSERT_TRUE(end && end->Exited && end->Code == 0) << door.Terminal().Dump();
  }

  static std::size_t PacketsIn(const Board& board) {
    std::size_t count = 0;
    for (const char* folder : {"inbound", "inbound-insecure"})
      for (const fs::directory_entry& entry : fs::directory_iterator(board.Dir() / folder))
        if (entry.path().extension() == ".tvl") ++count;
    return count;
  }

  static std::string FileOf(const Board& board, const char* name) {
    return ReadWholeFile((board.Dir() / name).string()).value_or("(none)");
  }

  // The highest sequence number the board's league table has applied from board m.
  static std::uint64_t AppliedFrom(const Board& board, int m) {
    std::string why;
    std::optional<LeagueTable> table = ReadLeagueTable(FileOf(board, "league.dat"), why);
    if (!table || table->Applied.count(m) == 0) return 0;
    return table->Applied.at(m);
  }

  // Packets the board's exchange keeps back because the mailer was busy with their node.
  static bool HasDeferredPackets(const Board& board) {
    std::error_code error;
    for (const fs::directory_entry& node :
         fs::directory_iterator(board.Dir() / "league-out", error))
      if (!fs::is_empty(node.path() / "pending", error)) return true;
    return false;
  }

  // Every board of the round runs the exchange, as its scheduler would, until each has applied
  // the packet every other one sent in the round. A board runs it again when packets have come in
  // or when the mailer was busy with a node, as the next scheduled run would.
  void ExchangeRound(const std::vector<int>& boards) {
    std::map<int, std::uint64_t> sent;
    for (int n : boards) sent[n] = ExchangedSequence(boards_[n - 1]);
    EXPECT_TRUE(WaitFor([&] {
      bool all = true;
      for (int n : boards) {
        const Board& board = boards_[n - 1];
        if (PacketsIn(board) > 0 || HasDeferredPackets(board)) ExchangedSequence(board);
        for (int m : boards)
          if (m != n && AppliedFrom(board, m) < sent[m]) all = false;
      }
      return all;
    })) << FileOf(boards_[0], "binkd.log");
  }

  // Runs the exchange, which ends without a fault: the sequence number of the packet it sent.
  static std::uint64_t ExchangedSequence(const Board& board) {
    ProgramRun run = RunIn(board.Dir(), TOLVLEAGUE_BINARY, {"exchange"});
    EXPECT_EQ(run.Code, 0) << run.Output;
    std::string prefix = "exchanged: sent lg" + std::to_string(board.Number) + "s";
    std::size_t at = run.Output.find(prefix);
    EXPECT_NE(at, std::string::npos) << run.Output;
    return at == std::string::npos ? 0 : std::stoull(run.Output.substr(at + prefix.size()));
  }

  std::vector<Board> boards_;
};

TEST_F(LeagueOverBinkd, ThreeBoardsShareOneTableRefuseATamperedPacketAndCatchUp) {
  const char* callers[] = {"ANNA", "BORIS", "CARLA"};
  for (Board& board : boards_) PlayGame(board, callers[board.Number - 1]);
  if (HasFatalFailure()) return;
  for (Board& board : boards_) StartMailer(board);

  ExchangeRound({1, 2, 3});
  ExchangeRound({1, 2, 3});
  for (Board& board : boards_) ExchangedSequence(board);
  const std::string table = FileOf(boards_[0], "league.asc");
  for (const char* name : {"ANNA DOE", "BORIS DOE", "CARLA DOE"})
    EXPECT_NE(table.find(name), std::string::npos) << name << "\n" << table;
  EXPECT_NE(table.find("Board 3 <BBS>"), std::string::npos) << table;
  for (const Board& board : boards_) {
    EXPECT_EQ(FileOf(board, "league.asc"), table) << "board " << board.Number;
    EXPECT_EQ(FileOf(board, "league.ans"), FileOf(boards_[0], "league.ans"));
    EXPECT_NE(FileOf(board, "league.html").find("Board 3 &lt;BBS&gt;"), std::string::npos);
  }

  // A packet that claims to be board 1's but was changed on the way: binkd carries it to
  // board 2, whose exchange refuses it and logs why.
  std::string forged =
      "tolvex-league-packet 1\nleague 5\nboard 1\nsequence 999\nmonth 2027-01\n"
      "champion 0 \nplayer 99999 1 FORGER\nend\nsignature " +
      std::string(128, '0') + "\n";
  boards_[0].Folder->WriteFile("forged.tvl", forged);
  // Listed in the flow file under the busy flag, as the exchange lists its own.
  fs::path busy = boards_[0].Dir() / "outbound" / "00640002.bsy";
  ASSERT_TRUE(WaitFor([&] {
    int flag = OpenRegularFile(busy.string(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return flag >= 0 && close(flag) == 0;
  }));
  std::ofstream(boards_[0].Dir() / "outbound" / "00640002.flo", std::ios::app)
      << "^" << (boards_[0].Dir() / "forged.tvl").string() << "\n";
  fs::remove(busy);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(boards_[1].Dir() / "inbound" / "forged.tvl"); }))
      << FileOf(boards_[0], "binkd.log");
  EXPECT_EQ(RunIn(boards_[1].Dir(), TOLVLEAGUE_BINARY, {"exchange"}).Code, 1);
  EXPECT_NE(
      FileOf(boards_[1], "league.log").find("refused forged.tvl: a bad signature for board 1"),
      std::string::npos)
      << FileOf(boards_[1], "league.log");
  EXPECT_EQ(FileOf(boards_[1], "league.asc").find("FORGER"), std::string::npos);

  // Board 3's mailer is down while boards 1 and 2 play on for three days.
  StopMailer(boards_[2]);
  for (int day = 1; day <= 3; ++day) {
    for (int n = 1; n <= 2; ++n) {
      fs::current_path(boards_[n - 1].Dir());
      std::vector<RecordFields> records = ReadPlayerFileFields();
      ASSERT_EQ(records.size(), 1u);
      records[0].MonthScore = std::to_string(50000 * n + 1000 * day);
      WritePlayerFile(records);
    }
    ExchangeRound({1, 2});
  }
  const std::uint64_t lastOfBoard2 = AppliedFrom(boards_[0], 2);
  EXPECT_LT(AppliedFrom(boards_[2], 2), lastOfBoard2);
  // Back, it calls both boards, and their mailers send what waited for it: the newest packet of
  // each board is applied and the three agree again. A mailer sends what waited in no set order,
  // so an older packet that comes after a newer one may be logged as a replay, and nothing else.
  StartMailer(boards_[2], {"1:100/1", "1:100/2"});
  ExchangeRound({1, 2, 3});
  EXPECT_GE(AppliedFrom(boards_[2], 2), lastOfBoard2);
  std::istringstream logged(FileOf(boards_[2], "league.log"));
  for (std::string line; std::getline(logged, line);) {
    if (line == "(none)") break;
    EXPECT_NE(line.find(": a replay, sequence "), std::string::npos) << line;
  }
  const std::string caughtUp = FileOf(boards_[2], "league.asc");
  EXPECT_NE(caughtUp.find("103,000"), std::string::npos) << caughtUp;
  EXPECT_NE(caughtUp.find("CARLA DOE"), std::string::npos) << caughtUp;
  for (Board& board : boards_) ExchangedSequence(board);
  for (const Board& board : boards_)
    EXPECT_EQ(FileOf(board, "league.asc"), FileOf(boards_[2], "league.asc"));
}

}  // namespace
