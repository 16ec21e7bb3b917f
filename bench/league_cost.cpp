// The cost of the league's exchange against the number of boards and players: a board's whole
// exchange (its own packet read from its player file and signed, every received packet read,
// checked and applied, the table ranked and written with its three bulletins, and its packet
// posted to every other board's file box), beside a floor of the part no exchange can skip:
// reading the received packets' bytes and checking their signatures, and writing one packet
// for every other board, each flushed to the disk as a crash-safe rewrite does.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/league/league_packet.h"
#include "door/records/player_file.h"
#include "league_tool/league_commands.h"
#include "league_tool/signing.h"
#include "platform/files/files.h"
#include "platform/files/posix/file_calls.h"
#include "platform/seam/quiet_backend.h"

namespace fs = std::filesystem;

namespace {

constexpr int Runs = 9;

struct Shape {
  int Boards;
  int Players;
};

struct Fixture {
  std::vector<KeyPair> Keys;
  std::vector<std::pair<std::string, std::string>> Packets;  // name, signed text
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void WriteText(const fs::path& path, const std::string& text) {
  ReplaceFile(path.string(), text);
}

// A league of the shape in folder: board 1 is the one that runs the exchange; every other
// board's packet of a full month waits in its inbound.
Fixture MakeLeague(const fs::path& folder, Shape shape) {
  Fixture fixture;
  std::string roster = "league 1\n";
  for (int board = 1; board <= shape.Boards; ++board) {
    fixture.Keys.push_back(MakeKeyPair());
    roster += "board " + std::to_string(board) + " 1:100/" + std::to_string(board) + " " +
              HexOf(fixture.Keys.back().Public) + " Board number " + std::to_string(board) + "\n";
  }
  fs::create_directories(folder / "inbound");
  fs::create_directories(folder / "boxes");
  WriteText(folder / "roster.txt", roster);
  WriteText(folder / "tolvex.ini",
            "[league]\nboard = 1\nleague = 1\nfilebox = boxes\ninbound = inbound\n");
  int key = open((folder / "league.key").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteAll(key, HexOf(fixture.Keys[0].Secret) + "\n");
  close(key);
  std::string players;
  for (int player = 1; player <= shape.Players; ++player) {
    PlayerRecord record;
    record.Name = "PLAYER NUMBER " + std::to_string(player);
    record.LastPlayed = "01-15-2027";
    record.MonthScore = std::to_string(100000 - player);
    record.Days = std::string(31, 'X');
    players += WritePlayerRecord(record);
  }
  WriteText(folder / "tolvex.dat", players);
  for (int board = 2; board <= shape.Boards; ++board) {
    LeaguePacket packet;
    packet.League = 1;
    packet.Board = board;
    packet.Sequence = 1;
    packet.Month = {2027, 1};
    packet.Champion = {"LAST MONTHS BEST", 123456, 0};
    for (int player = 1; player <= shape.Players; ++player)
      packet.Players.push_back(
          {"PLAYER " + std::to_string(board) + "-" + std::to_string(player), 1000 * player, 20});
    std::string body = PacketBody(packet);
    fixture.Packets.emplace_back(
        "lg" + std::to_string(board) + "s1.tvl",
        SignedPacketText(body, SignBody(body, fixture.Keys[board - 1].Secret)));
  }
  return fixture;
}

// The exchange from the same start each time: the packets back in the inbound, no table yet.
double TimeExchange(const fs::path& folder, const Fixture& fixture) {
  fs::remove(folder / "league.dat");
  fs::remove_all(folder / "league-out");
  fs::remove_all(folder / "boxes");
  for (const auto& [name, text] : fixture.Packets) WriteText(folder / "inbound" / name, text);
  // The exchange's one line of output would only interleave with the table.
  std::fflush(stdout);
  int saved = dup(1);
  int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 1);
  auto start = std::chrono::steady_clock::now();
  int code = RunLeagueExchange();
  double ms = MillisecondsSince(start);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(quiet);
  if (code != LeagueDone) std::fprintf(stderr, "the exchange ended with %d\n", code);
  return ms;
}

// The floor: every received packet's bytes read and its signature checked, and a packet written
// crash-safe for every other board, nothing more.
double TimeFloor(const fs::path& folder, const Fixture& fixture) {
  for (const auto& [name, text] : fixture.Packets) WriteText(folder / "inbound" / name, text);
  auto start = std::chrono::steady_clock::now();
  int good = 0;
  for (std::size_t i = 0; i < fixture.Packets.size(); ++i) {
    std::string text =
        ReadWholeFile((folder / "inbound" / fixture.Packets[i].first).string()).value_or("");
    std::size_t line = text.rfind("signature ");
    std::string signature = *BytesOfHex(text.substr(line + 10, 2 * SignatureBytes));
    good += SignatureHolds(std::string_view(text).substr(0, line), signature,
                           fixture.Keys[i + 1].Public);
  }
  fs::create_directories(folder / "floor");
  for (std::size_t i = 0; i < fixture.Packets.size(); ++i)
    ReplaceFile((folder / "floor" / fixture.Packets[i].first).string(), fixture.Packets[0].second);
  double ms = MillisecondsSince(start);
  fs::remove_all(folder / "floor");
  if (good != static_cast<int>(fixture.Packets.size()))
    std::fprintf(stderr, "a floor check failed\n");
  return ms;
}

}  // namespace

int main() {
  InstallQuietPlatform();
  if (!StartSigning()) return 1;
  const Shape shapes[] = {{10, 99}, {30, 99}, {100, 10}, {100, 50}, {100, 99}, {300, 99}};
  fs::path root = fs::temp_directory_path() / ("tolvex-league-bench-" + std::to_string(getpid()));
  std::printf("%7s %8s %14s %11s %11s %8s\n", "boards", "players", "exchange (ms)", "floor (ms)",
              "exchange/floor", "target");
  for (Shape shape : shapes) {
    fs::path folder = root / (std::to_string(shape.Boards) + "x" + std::to_string(shape.Players));
    Fixture fixture = MakeLeague(folder, shape);
    fs::current_path(folder);
    std::vector<double> exchange;
    std::vector<double> floor;
    // Taken in turn, so that a burst of load falls on both.
    for (int run = 0; run < Runs; ++run) {
      exchange.push_back(TimeExchange(folder, fixture));
      floor.push_back(TimeFloor(folder, fixture));
    }
    double median = Median(exchange);
    bool target = shape.Boards != 100 || shape.Players != 99 || median < 250;
    std::printf("%7d %8d %14.2f %11.2f %14.2f %8s\n", shape.Boards, shape.Players, median,
                Median(floor), median / Median(floor),
                shape.Boards == 100 && shape.Players == 99 ? (target ? "met" : "NO") : "");
    fs::current_path(root);
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  return 0;
}
