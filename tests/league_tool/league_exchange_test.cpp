// The league's commands on real folders: three boards in a scratch folder, each with its own
// key, settings, player file and mail folders, and a stand-in for the mailer that moves what
// one board's file boxes or outbound hold into the others' inbound folders.
#include "league_tool/league_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "door/league/league_packet.h"
#include "door/league/league_roster.h"
#include "door/league/league_table.h"
#include "league_tool/mail_box.h"
#include "league_tool/signing.h"
#include "platform/files/files.h"
#include "platform/seam/quiet_backend.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/standings_files.h"

namespace fs = std::filesystem;

namespace {

// Number counts from 1 and also gives the board's place in boards_, so board n stands at index n -
// 1. Keys are made anew at each SetUp, so no expected text may depend on their bytes.
struct Board {
  int Number;
  std::string Address;
  std::string Folder;  // "node" for 1:100/N
  KeyPair Keys;
};

// Each test starts from the same scene: three boards with inbound folders but no outbound, one
// roster shared in the root, and one player per board. Every helper that enters a board's folder
// goes back to the root, as the commands and the player file are found through the working
// directory.
class LeagueExchangeTest : public ::testing::Test {
 protected:
  // SetUpFaultsStopTheExchangeBeforeItWritesAnything calls this again for each of its cases, so it
  // must restore whatever a case spoiled, and not only work in an empty folder.
  void SetUp() override {
    InstallQuietPlatform();
    ASSERT_TRUE(StartSigning());
    // Without this a second call would append boards 1 to 3 again, and the roster would list each
    // number twice.
    boards_.clear();
    for (int n = 1; n <= 3; ++n) {
      Board board{n, "1:100/" + std::to_string(n), "board" + std::to_string(n), MakeKeyPair()};
      fs::create_directories(Root() / board.Folder / "inbound");
      boards_.push_back(board);
    }
    // Written only once all the key pairs exist, since the roster carries every board's public
    // key.
    dir_.WriteFile("roster.txt", "# the test league\n" + RosterText(7, 0, boards_));
    for (const Board& board : boards_) {
      WriteSettings(board, "../roster.txt", "");
      WriteKey(board, board.Keys.Secret);
      // The scores are 1000, 2000 and 3000, so the ranking is the reverse of the board numbers and
      // a table in mere board order would not pass.
      Play(board.Number, {{"PLAYER " + std::to_string(board.Number), "01-04-2027",
                           std::to_string(1000 * board.Number)}});
    }
  }
  // The test framework runs this before the fixture's members are destroyed, so dir_ is torn down
  // with the working directory at its root and not in a board's folder.
  void TearDown() override { fs::current_path(dir_.Path()); }

  fs::path Root() const { return dir_.Path(); }

  // A roster of the boards, with a version line unless the version is 0.
  static std::string RosterText(int league, int version, const std::vector<Board>& boards) {
    std::string roster = "league " + std::to_string(league) + "\n";
    // RosterText(7, 2, boards_) gives "league 7", "version 2", then a line such as "board 1
    // 1:100/1", the public key in hex and "Board 1 BBS". A roster without the version line counts
    // as version 0 when it is compared with the one held.
    if (version != 0) roster += "version " + std::to_string(version) + "\n";
    for (const Board& board : boards)
      roster += "board " + std::to_string(board.Number) + " " + board.Address + " " +
                HexOf(board.Keys.Public) + " Board " + std::to_string(board.Number) + " BBS\n";
    return roster;
  }

  // The roster's path is taken from the board's own folder, hence "../roster.txt" for the shared
  // one. The [league] section comes last in the file, so the lines in more belong to it.
  void WriteSettings(const Board& board, const std::string& roster, const std::string& more) const {
    // Boards 1 and 2 use Binkley-style outbounds, board 3 file boxes.
    std::string mail = board.Number == 3 ? "filebox = boxes\n" : "outbound = outbound\n";
    // This replaces the whole file, so a later call without a coordinator line takes away one that
    // an earlier call had set.
    dir_.WriteFile(board.Folder + "/tolvex.ini",
                   "[web]\nhtml = web.html\n[league]\nboard = " + std::to_string(board.Number) +
                       "\nleague = 7\nroster = " + roster + "\n" + mail + "inbound = inbound\n" +
                       more);
  }

  // Every board keeps a roster of its own, as the shared one is now, and takes broadcasts
  // signed with board 3's key, board 3 being the coordinator.
  void KeepOwnRosters() const {
    for (const Board& board : boards_) {
      dir_.WriteFile(board.Folder + "/roster.txt", RosterText(7, 0, boards_));
      WriteSettings(board, "roster.txt",
                    "coordinator = " + HexOf(BoardNumber(3).Keys.Public) + "\n");
    }
  }

  // A roster broadcast as the coordinator sends it, signed with secret.
  static std::string Broadcast(const std::string& roster, const std::string& secret) {
    // The signature is over the broadcast's body, which wraps the roster, and not over the bare
    // roster text. Passing a secret other than board 3's makes a broadcast that is well formed but
    // forged.
    std::string body = RosterBroadcastBody(roster);
    return SignedPacketText(body, SignBody(body, secret));
  }
  // Takes a board number from 1 to 3, not an index; the fourth board that one test adds is never
  // in boards_.
  const Board& BoardNumber(int n) const { return boards_[static_cast<std::size_t>(n - 1)]; }

  void WriteKey(const Board& board, const std::string& secret) const {
    fs::path path = Root() / board.Folder / "league.key";
    // Removing the old file first means that permissions loosened by an earlier case do not carry
    // over to the new key.
    fs::remove(path);
    dir_.WriteFile(board.Folder + "/league.key", HexOf(secret) + "\n");
    // The commands treat a key that the group can read as a set-up fault, so the mode is narrowed
    // to the owner's alone.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }

  // The board's player file holds these records.
  void Play(int n, const std::vector<RecordFields>& records) const {
    // WritePlayerFile takes no path and writes where the process stands, so the working directory
    // has to be the board's folder for the call.
    fs::current_path(Root() / BoardNumber(n).Folder);
    WritePlayerFile(records);
    fs::current_path(Root());
  }

  // The commands find tolvex.ini through the working directory, as they do when run from a board's
  // folder. The command is a plain function pointer, so a lambda passed here can capture nothing.
  int Run(int n, int (*command)()) const {
    fs::current_path(Root() / BoardNumber(n).Folder);
    int code = command();
    fs::current_path(Root());
    return code;
  }
  int Exchange(int n) const { return Run(n, RunLeagueExchange); }

  // The mailer: every file that a board's outbound or file boxes hold for another board goes
  // to that board's inbound; a flow file is read and emptied as a mailer does.
  void Deliver() const {
    for (const Board& from : boards_) {
      for (const Board& to : boards_) {
        // A board sends nothing to itself. Only the boards in boards_ are served, so mail for a
        // fourth board stays where the exchange put it.
        if (from.Number == to.Number) continue;
        fs::path inbound = Root() / to.Folder / "inbound";
        fs::path box =
            Root() / from.Folder / "boxes" / ("1.100." + std::to_string(to.Number) + ".0");
        // The box's name is zone, net, node and point: for 1:100/2 it is 1.100.2.0.
        for (const std::string& name : FilesIn(box.string()))
          fs::rename(box / name, inbound / name);
        // A flow file is named by net and node, each in four hex digits: net 100 is 0064, so
        // 1:100/2 gives 00640002.flo. The text is built by appending the number, which holds for
        // single-digit nodes only.
        fs::path flow =
            Root() / from.Folder / "outbound" / ("0064000" + std::to_string(to.Number) + ".flo");
        // A flow file that does not exist yields no lines, and removing it below is no error, so
        // boards that use file boxes or have sent nothing pass through here unharmed.
        std::ifstream lines(flow);
        for (std::string line; std::getline(lines, line);) {
          // The caret tells the mailer to delete the file once it is sent, which is why moving it
          // away is a true picture of delivery.
          ASSERT_EQ(line[0], '^') << line;
          fs::path file = line.substr(1);
          // A mailer runs from a folder of its own, so a relative path in the flow file would lead
          // it nowhere.
          ASSERT_TRUE(file.is_absolute()) << line;
          fs::rename(file, inbound / file.filename());
        }
        // Leaving the flow file would make the next delivery try to move files that are already
        // gone.
        fs::remove(flow);
      }
    }
  }

  std::string FileOf(int n, const std::string& name) const {
    // A file that cannot be read comes back as "(none)", which lets a test state that a log was
    // never written by comparing with that text.
    return ReadWholeFile((Root() / BoardNumber(n).Folder / name).string()).value_or("(none)");
  }
  std::vector<std::string> Inbound(int n) const {
    return FilesIn((Root() / BoardNumber(n).Folder / "inbound").string());
  }

  // A packet as board n would sign it, of league 7 unless told.
  std::string SignedBy(const std::string& secret, LeaguePacket packet) const {
    std::string body = PacketBody(packet);
    return SignedPacketText(body, SignBody(body, secret));
  }
  static LeaguePacket PacketOf(int board, std::uint64_t sequence, int league = 7) {
    LeaguePacket packet;
    packet.League = league;
    packet.Board = board;
    packet.Sequence = sequence;
    // The month is that of the players' records, January 2027, and the score is far above theirs,
    // so the intruder would stand at the top of the table if such a packet were applied.
    packet.Month = {2027, 1};
    packet.Players = {{"INTRUDER", 999999, 1}};
    return packet;
  }

  ScratchDir dir_;
  std::vector<Board> boards_;
};

TEST_F(LeagueExchangeTest, ThreeBoardsShowOneTable) {
  // The first round sends each board's own players, the second applies them and sends again, and
  // the third takes in that second mail. Without the third round the inbound folders would not be
  // empty at the end.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Exchange(n), LeagueDone) << n;
  Deliver();
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Exchange(n), LeagueDone) << n;
  Deliver();
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Exchange(n), LeagueDone) << n;
  const std::string plain = FileOf(1, "league.asc");
  EXPECT_NE(plain.find("  1  PLAYER 3                  Board 3 BBS"), std::string::npos) << plain;
  EXPECT_NE(plain.find("  3  PLAYER 1                  Board 1 BBS"), std::string::npos) << plain;
  for (int n = 2; n <= 3; ++n) {
    EXPECT_EQ(FileOf(n, "league.asc"), plain) << n;
    EXPECT_EQ(FileOf(n, "league.ans"), FileOf(1, "league.ans")) << n;
  }
  EXPECT_NE(FileOf(2, "league.html").find("<td>PLAYER 3</td><td>Board 3 BBS</td>"),
            std::string::npos);
  // Applied packets are gone from the inbound; the board's own files are as the store left them.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Inbound(n), std::vector<std::string>{}) << n;
  EXPECT_EQ(FileOf(1, "league.log"), "(none)");
}

TEST_F(LeagueExchangeTest, RefusedPacketsAreLoggedSetAsideAndNeverApplied) {
  ASSERT_EQ(Exchange(2), LeagueDone);
  // A packet's name is made of the sender's number and its sequence: lg2s1.tvl is the first from
  // board 2.
  Deliver();
  // Board 2's real packet, now in board 1's inbound, is the one to replay and to tamper with.
  ASSERT_EQ(Inbound(1), std::vector<std::string>{"lg2s1.tvl"});
  const std::string genuine = FileOf(1, "inbound/lg2s1.tvl");
  KeyPair stranger = MakeKeyPair();
  std::string tampered = genuine;
  // The space in the name is percent-encoded in the packet. The replacement is as long as the
  // original, ten characters, so the form stays whole and just the signature stops matching.
  tampered.replace(tampered.find("PLAYER%202"), 10, "PLAYER%209");
  struct Case {
    const char* Name;
    std::string Text;
    std::string Logged;
  };
  // Each packet breaks one rule and is otherwise as good as can be: elsewhere.tvl has the right
  // board and key but the wrong league, and huge.tvl is a single byte over the limit.
  const Case cases[] = {
      {"tampered.tvl", tampered, "refused tampered.tvl: a bad signature for board 2"},
      {"stranger.tvl", SignedBy(stranger.Secret, PacketOf(9, 1)),
       "refused stranger.tvl: from board 9, which is not on the roster"},
      {"impostor.tvl", SignedBy(stranger.Secret, PacketOf(3, 1)),
       "refused impostor.tvl: a bad signature for board 3"},
      {"elsewhere.tvl", SignedBy(BoardNumber(3).Keys.Secret, PacketOf(3, 1, 8)),
       "refused elsewhere.tvl: for league 8, not 7"},
      {"garbage.tvl", "MZ\x90\x00 not a packet", "refused garbage.tvl: no signature line"},
      {"huge.tvl", std::string(MostPacketBytes + 1, 'p'),
       "refused huge.tvl: longer than 16384 bytes"},
  };
  // Board 2's genuine packet is applied before the loop, so each case then meets an inbound with
  // nothing else in it, and league.dat exists to be read.
  ASSERT_EQ(Exchange(1), LeagueDone);
  for (const Case& c : cases) {
    dir_.WriteFile("board1/inbound/" + std::string(c.Name), c.Text);
    const std::string table = FileOf(1, "league.dat");
    EXPECT_EQ(Exchange(1), LeagueRefusedPacket) << c.Name;
    EXPECT_NE(FileOf(1, "league.log").find(c.Logged), std::string::npos) << c.Logged;
    EXPECT_EQ(Inbound(1), std::vector<std::string>{std::string(c.Name) + ".bad"}) << c.Name;
    // The refused file is kept under a .bad name; it is cleared here so that the next case can
    // expect exactly one file.
    fs::remove(Root() / "board1" / "inbound" / (std::string(c.Name) + ".bad"));
    // Only the board's own sequence number moved on.
    std::string why;
    std::optional<LeagueTable> before = ReadLeagueTable(table, why);
    std::optional<LeagueTable> after = ReadLeagueTable(FileOf(1, "league.dat"), why);
    ASSERT_TRUE(before && after) << why;
    // Applied holds the last sequence number taken from each board. Board 2 stays at 1, and boards
    // 3 and 9 must have no entry, as a refused packet that moved the number on would block the
    // board's real ones.
    EXPECT_EQ(after->Applied.at(2), 1u);
    EXPECT_EQ(after->Applied.count(3) + after->Applied.count(9), 0u);
    EXPECT_EQ(FileOf(1, "league.asc").find("INTRUDER"), std::string::npos);
    EXPECT_EQ(FileOf(1, "league.asc").find("PLAYER 9"), std::string::npos);
  }
  // The replay of a packet already applied: logged and removed, never applied; since a board's
  // packet holds its whole month, an older one is nothing for the scheduler to hear of (a
  // mailer may deliver a later packet first).
  dir_.WriteFile("board1/inbound/again.tvl", genuine);
  EXPECT_EQ(Exchange(1), LeagueDone);
  EXPECT_NE(FileOf(1, "league.log")
                .find("refused again.tvl: a replay, sequence 1 of board 2 where 1 is applied"),
            std::string::npos);
  EXPECT_EQ(Inbound(1), std::vector<std::string>{});
  std::string why;
  std::optional<LeagueTable> after = ReadLeagueTable(FileOf(1, "league.dat"), why);
  ASSERT_TRUE(after) << why;
  EXPECT_EQ(after->Applied.at(2), 1u);
  // A run after the refusals has nothing new to tell the scheduler.
  EXPECT_EQ(Exchange(1), LeagueDone);
}

TEST_F(LeagueExchangeTest, TheOutboundsBusyFlagIsHonoured) {
  fs::path outbound = Root() / "board1" / "outbound";
  fs::create_directories(outbound);
  // An empty .bsy file beside the flow file is the mailer's sign that it is working on that node.
  // Only node 2 is held, so node 3's flow file must still appear.
  dir_.WriteFile("board1/outbound/00640002.bsy", "");
  ASSERT_EQ(Exchange(1), LeagueDone);
  EXPECT_FALSE(fs::exists(outbound / "00640002.flo"));
  EXPECT_TRUE(fs::exists(outbound / "00640003.flo"));
  EXPECT_NE(FileOf(1, "league.log").find("deferred lg1s1.tvl for 1:100/2: the mailer is busy"),
            std::string::npos);
  // The flag belongs to the mailer, so the exchange may not clear it.
  EXPECT_TRUE(fs::exists(outbound / "00640002.bsy"));
  // Once the mailer lets the node go, the packets that waited go with the new one.
  fs::remove(outbound / "00640002.bsy");
  // This run makes lg1s2.tvl, and lg1s1.tvl, which stayed in the spool, must be listed before it.
  ASSERT_EQ(Exchange(1), LeagueDone);
  std::string flow = FileOf(1, "outbound/00640002.flo");
  fs::path sent = fs::absolute(Root() / "board1" / "league-out" / "1.100.2.0" / "sent");
  EXPECT_EQ(flow,
            "^" + (sent / "lg1s1.tvl").string() + "\n^" + (sent / "lg1s2.tvl").string() + "\n");
  // The exchange may leave no busy flag of its own behind, or the mailer would never serve the
  // node.
  EXPECT_FALSE(fs::exists(outbound / "00640002.bsy"));
  Deliver();
  EXPECT_EQ(Exchange(2), LeagueDone);
  EXPECT_EQ(Inbound(2), std::vector<std::string>{});
}

// Packets that waited while the mailer was busy go out oldest first, also once their numbers
// reach two digits, so that the other board never meets a later one before an earlier one.
TEST_F(LeagueExchangeTest, PacketsThatWaitedGoOutInTheOrderTheyWereMade) {
  fs::create_directories(Root() / "board1" / "outbound");
  dir_.WriteFile("board1/outbound/00640002.bsy", "");
  // Ten runs while the node is busy and one after it make sequences 1 to 11. Ordered as text,
  // lg1s10 and lg1s11 would come before lg1s2, and once a later packet is applied an earlier one
  // counts as a replay.
  for (int run = 1; run <= 10; ++run) ASSERT_EQ(Exchange(1), LeagueDone) << run;
  fs::remove(Root() / "board1" / "outbound" / "00640002.bsy");
  ASSERT_EQ(Exchange(1), LeagueDone);
  fs::path sent = fs::absolute(Root() / "board1" / "league-out" / "1.100.2.0" / "sent");
  std::string flow;
  for (int sequence = 1; sequence <= 11; ++sequence)
    flow += "^" + (sent / ("lg1s" + std::to_string(sequence) + ".tvl")).string() + "\n";
  EXPECT_EQ(FileOf(1, "outbound/00640002.flo"), flow);
}

TEST_F(LeagueExchangeTest, ABoardOfflineForDaysCatchesUp) {
  // Boards 1 and 2 exchange every day for five days; board 3's mail piles up unread.
  for (int day = 1; day <= 5; ++day) {
    for (int n = 1; n <= 2; ++n) {
      // The day's record replaces the one before. On day 5 player 2 has 1000 * 2 + 100 * 5 = 2500,
      // the "2,500" looked for below.
      Play(n, {{"PLAYER " + std::to_string(n), "01-0" + std::to_string(day) + "-2027",
                std::to_string(1000 * n + 100 * day)}});
      ASSERT_EQ(Exchange(n), LeagueDone);
    }
    Deliver();
  }
  // Two boards sent one packet on each of five days, and none overwrote another because the names
  // carry board and sequence.
  EXPECT_EQ(Inbound(3).size(), 10u);
  EXPECT_EQ(Exchange(3), LeagueDone);
  EXPECT_EQ(Inbound(3), std::vector<std::string>{});
  EXPECT_NE(FileOf(3, "league.asc").find("PLAYER 2                  Board 2 BBS"),
            std::string::npos);
  EXPECT_NE(FileOf(3, "league.asc").find("2,500"), std::string::npos);
  // Board 3's own packet goes out only with its first exchange, so boards 1 and 2 need one more
  // run before all three tables can agree.
  Deliver();
  for (int n = 1; n <= 2; ++n) ASSERT_EQ(Exchange(n), LeagueDone);
  EXPECT_EQ(FileOf(1, "league.asc"), FileOf(3, "league.asc"));
  EXPECT_EQ(FileOf(2, "league.asc"), FileOf(3, "league.asc"));
}

TEST_F(LeagueExchangeTest, SetUpFaultsStopTheExchangeBeforeItWritesAnything) {
  struct Case {
    const char* What;
    std::function<void()> Spoil;
  };
  // Each entry spoils one thing in a set-up that is otherwise good, and does so only when called,
  // after SetUp has rebuilt the boards.
  const Case cases[] = {
      {"no section", [&] { dir_.WriteFile("board1/tolvex.ini", "[web]\nhtml = a.html\n"); }},
      {"no roster", [&] { fs::remove(Root() / "roster.txt"); }},
      {"a roster of another league",
       [&] {
         std::string roster = *ReadWholeFile((Root() / "roster.txt").string());
         roster.replace(roster.find("league 7"), 8, "league 6");
         dir_.WriteFile("roster.txt", roster);
       }},
      {"another board's key", [&] { WriteKey(BoardNumber(1), BoardNumber(2).Keys.Secret); }},
      {"a key others can read",
       [&] {
         // Group read is added to the owner's rights rather than replacing them, so the program
         // can still read the key and has to refuse it for its mode.
         fs::permissions(Root() / "board1" / "league.key", fs::perms::group_read,
                         fs::perm_options::add);
       }},
      {"no key", [&] { fs::remove(Root() / "board1" / "league.key"); }},
      {"a board off the roster",
       [&] {
         dir_.WriteFile("board1/tolvex.ini",
                        "[league]\nboard = 4\nleague = 7\nroster = ../roster.txt\n"
                        "filebox = boxes\ninbound = inbound\n");
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.Spoil();
    // Taken after the spoiling, since some cases remove a file of board 1 themselves. The
    // comparison is of file names, so it shows that neither command adds or removes a file.
    std::vector<std::string> before = FilesIn((Root() / "board1").string());
    EXPECT_EQ(Run(1, CheckLeague), LeagueSetUpFault) << c.What;
    EXPECT_EQ(Exchange(1), LeagueSetUpFault) << c.What;
    EXPECT_EQ(FilesIn((Root() / "board1").string()), before) << c.What;
  }
}

TEST_F(LeagueExchangeTest, AKeyIsMadePrivateAndNeverWrittenOver) {
  fs::current_path(Root());
  EXPECT_EQ(MakeLeagueKey("new.key"), LeagueDone);
  // The word struct is needed because stat is also the name of the function called on the next
  // line.
  struct stat status {};
  ASSERT_EQ(stat("new.key", &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::string key = *ReadWholeFile("new.key");
  // A 64-byte secret is 128 hex digits, and the line end makes 129.
  EXPECT_EQ(key.size(), 129u);
  EXPECT_EQ(MakeLeagueKey("new.key"), LeagueSetUpFault);
  EXPECT_EQ(*ReadWholeFile("new.key"), key);
}

TEST_F(LeagueExchangeTest, TheCheckAsksForTheMailersOutbound) {
  testing::internal::CaptureStdout();
  // SetUp makes no outbound folder for board 1. The exchange runs without one in other tests, but
  // the check reports it, since a missing folder may mean a wrong path in the settings.
  EXPECT_EQ(Run(1, CheckLeague), LeagueSetUpFault);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "set-up fault: the mailer's outbound outbound is not a folder"),
            std::string::npos);
  // With the folder in place the same settings pass. FilesIn gives files and not folders, so the
  // list below names neither inbound, outbound nor the spool.
  fs::create_directories(Root() / "board1" / "outbound");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(1, CheckLeague), LeagueDone);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ready for the exchange"),
            std::string::npos);
  // The check writes nothing but the spool's folder.
  EXPECT_EQ(FilesIn((Root() / "board1").string()),
            (std::vector<std::string>{"league.key", "tolvex.dat", "tolvex.ini"}));
}

TEST_F(LeagueExchangeTest, TheCoordinatorsSignedRosterReplacesTheOneHeld) {
  KeepOwnRosters();
  // The coordinator brings in a fourth board, whose first packet comes with the roster.
  Board fourth{4, "1:100/4", "board4", MakeKeyPair()};
  // A copy, so that boards_ keeps to the three boards that have folders and Deliver looks for no
  // others.
  std::vector<Board> boards = boards_;
  boards.push_back(fourth);
  const std::string next = RosterText(7, 2, boards);
  dir_.WriteFile("board3/roster.txt", next);
  EXPECT_EQ(Run(3, [] { return SignRoster("league.key"); }), LeagueDone);
  Deliver();
  // A roster's packet is named by league and version: lr7v2.tvl is version 2 for league 7.
  ASSERT_EQ(Inbound(1), std::vector<std::string>{"lr7v2.tvl"});
  // By name this file comes before lr7v2.tvl, yet it can be applied only if the new roster is
  // taken first, as the old one does not know board 4.
  dir_.WriteFile("board1/inbound/lg4s1.tvl", SignedBy(fourth.Keys.Secret, PacketOf(4, 1)));
  EXPECT_EQ(Exchange(1), LeagueDone) << FileOf(1, "league.log");
  EXPECT_EQ(FileOf(1, "roster.txt"), next);
  EXPECT_EQ(Inbound(1), std::vector<std::string>{});
  EXPECT_NE(FileOf(1, "league.log").find("took roster version 2 from lr7v2.tvl: 4 boards"),
            std::string::npos);
  EXPECT_NE(FileOf(1, "league.asc").find("INTRUDER                  Board 4 BBS"),
            std::string::npos)
      << FileOf(1, "league.asc");
  // Board 1 now sends its packets to board 4 too.
  EXPECT_TRUE(fs::exists(Root() / "board1" / "outbound" / "00640004.flo"));
  EXPECT_EQ(Exchange(2), LeagueDone);
  EXPECT_EQ(FileOf(2, "roster.txt"), next);
}

TEST_F(LeagueExchangeTest, RefusedRostersAreLoggedAndTheRosterHeldStays) {
  KeepOwnRosters();
  const std::string& coordinator = BoardNumber(3).Keys.Secret;
  const std::string held = RosterText(7, 3, boards_);
  const std::string heldBroadcast = Broadcast(held, coordinator);
  dir_.WriteFile("board1/inbound/lr7v3.tvl", heldBroadcast);
  // Version 3 has to be held before the cases start, as the older, replayed and unversioned ones
  // are judged against it.
  ASSERT_EQ(Exchange(1), LeagueDone) << FileOf(1, "league.log");
  ASSERT_EQ(FileOf(1, "roster.txt"), held);

  // Version 4 is above the one held, so a broadcast made from it can fail only for the other thing
  // that its case changes.
  const std::string newer = RosterText(7, 4, boards_);
  std::string tampered = Broadcast(newer, coordinator);
  // Both names are eleven characters long, so the text keeps its form and only the signature can
  // give the change away.
  tampered.replace(tampered.find("Board 2 BBS"), 11, "Board 9 BBS");
  std::vector<Board> others(boards_.begin() + 1, boards_.end());
  struct Case {
    const char* Name;
    std::string Text;
    std::string Logged;
  };
  // A new version must be strictly above the one held: 2, 0 and an equal 3 are all refused. Board
  // 1's key in forged.tvl is a real one from the roster, but not the coordinator's.
  const Case cases[] = {
      {"forged.tvl", Broadcast(newer, BoardNumber(1).Keys.Secret),
       "refused forged.tvl: a roster with a bad signature for the coordinator"},
      {"tampered.tvl", tampered,
       "refused tampered.tvl: a roster with a bad signature for the coordinator"},
      {"older.tvl", Broadcast(RosterText(7, 2, boards_), coordinator),
       "refused older.tvl: roster version 2 where version 3 is held"},
      {"replayed.tvl", heldBroadcast,
       "refused replayed.tvl: roster version 3 where version 3 is held"},
      {"unversioned.tvl", Broadcast(RosterText(7, 0, boards_), coordinator),
       "refused unversioned.tvl: roster version 0 where version 3 is held"},
      {"elsewhere.tvl", Broadcast(RosterText(8, 4, boards_), coordinator),
       "refused elsewhere.tvl: a roster for league 8, not 7"},
      {"dropped.tvl", Broadcast(RosterText(7, 4, others), coordinator),
       "refused dropped.tvl: a roster without board 1 and its key"},
      {"garbled.tvl", Broadcast("league 7\nversion 4\nboard one\n", coordinator),
       "refused garbled.tvl: a roster out of form, line 3: the board's number is not from 1 to "
       "32767"},
      {"unsigned.tvl", RosterBroadcastBody(newer), "refused unsigned.tvl: no signature line"},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("board1/inbound/" + std::string(c.Name), c.Text);
    EXPECT_EQ(Exchange(1), LeagueRefusedPacket) << c.Name;
    EXPECT_NE(FileOf(1, "league.log").find(c.Logged), std::string::npos) << c.Logged << "\n"
                                                                         << FileOf(1, "league.log");
    EXPECT_EQ(Inbound(1), std::vector<std::string>{std::string(c.Name) + ".bad"}) << c.Name;
    fs::remove(Root() / "board1" / "inbound" / (std::string(c.Name) + ".bad"));
    EXPECT_EQ(FileOf(1, "roster.txt"), held) << c.Name;
  }

  // Of two good broadcasts in one run the newer counts; a board that holds no coordinator key
  // takes none.
  dir_.WriteFile("board1/inbound/a.tvl", Broadcast(RosterText(7, 5, boards_), coordinator));
  // The older broadcast comes second by name, so simply keeping the last one read would end at
  // version 4. Being overtaken in the same run is no refusal: the run ends as done and both files
  // are removed.
  dir_.WriteFile("board1/inbound/b.tvl", Broadcast(newer, coordinator));
  EXPECT_EQ(Exchange(1), LeagueDone);
  EXPECT_EQ(FileOf(1, "roster.txt"), RosterText(7, 5, boards_));
  EXPECT_EQ(Inbound(1), std::vector<std::string>{});
  // The settings are rewritten without the coordinator line, so a broadcast that board 1 would
  // accept as genuine has no key to be checked against here.
  WriteSettings(BoardNumber(2), "roster.txt", "");
  dir_.WriteFile("board2/inbound/lr7v4.tvl", Broadcast(newer, coordinator));
  EXPECT_EQ(Exchange(2), LeagueRefusedPacket);
  EXPECT_NE(
      FileOf(2, "league.log").find("refused lr7v4.tvl: a roster, and no coordinator key is set"),
      std::string::npos);
  EXPECT_EQ(FileOf(2, "roster.txt"), RosterText(7, 0, boards_));
}

TEST_F(LeagueExchangeTest, OnlyTheCoordinatorsKeySignsAVersionedRoster) {
  KeepOwnRosters();
  struct Case {
    const char* What;
    int Board;
    std::string Roster;
    const char* Says;
  };
  // In the first case only the key is wrong, in the second only the version is missing, so each
  // message can be traced to one cause.
  const Case cases[] = {
      {"a board's own key", 1, RosterText(7, 2, boards_),
       "set-up fault: the key league.key is not the coordinator's"},
      {"a roster without a version", 3, RosterText(7, 0, boards_),
       "set-up fault: the roster roster.txt has no version line"},
  };
  for (const Case& c : cases) {
    dir_.WriteFile(BoardNumber(c.Board).Folder + "/roster.txt", c.Roster);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(c.Board, [] { return SignRoster("league.key"); }), LeagueSetUpFault) << c.What;
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.Says), std::string::npos) << c.What;
    // A refused signing must stop before the spool is made, or a later delivery could pick up a
    // roster that was never approved.
    EXPECT_FALSE(fs::exists(Root() / BoardNumber(c.Board).Folder / "league-out")) << c.What;
  }
  // Board 3 still holds the unversioned roster from the last case, so the message expected here
  // also shows that the missing coordinator key is reported ahead of the missing version.
  WriteSettings(BoardNumber(3), "roster.txt", "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(3, [] { return SignRoster("league.key"); }), LeagueSetUpFault);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "set-up fault: the [league] section sets no coordinator key"),
            std::string::npos);
}

}  // namespace
