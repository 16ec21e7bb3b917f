// The league's commands. The exchange takes the shared files' lock for its whole run, so that
// it reads a store's standings whole and its own table and bulletins are written as the
// board's are; received packets are removed only once the table that holds them is written.
#include "league_tool/league_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "door/league/league_page.h"
#include "door/league/league_roster.h"
#include "door/league/league_settings.h"
#include "door/league/league_table.h"
#include "door/records/player_file.h"
#include "door/records/player_state.h"
#include "league_tool/league_files.h"
#include "league_tool/mail_box.h"
#include "league_tool/signing.h"
#include "platform/files/files.h"

namespace {

// A roster broadcast is a roster with its first line and its signature line.
constexpr std::size_t MostBroadcastBytes = MostRosterBytes + 256;
constexpr std::size_t MostPlayerFileBytes = MostPlayers * RecordSize;
// A table of a thousand boards' 99 players is under 8 MB.
constexpr std::size_t MostTableBytes = 8 << 20;

void Say(const std::string& line) {
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (const std::tm* shown = std::localtime(&now)) local = *shown;
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A line in the league's log, and the same on standard output.
void Log(const LeagueSettings& settings, const std::string& line) {
  Say(line);
  AppendToSharedFile(ResolveDosPath(settings.Log), Now() + " " + line + "\n");
}

// Everything the exchange and the check read before they act.
struct SetUp {
  LeagueSettings Settings;
  Roster TheRoster;
  const RosterBoard* Own = nullptr;
  std::string Secret;
};

std::optional<std::string> ReadSecretKey(const std::string& path, std::string& why) {
  bool ownerOnly = false;
  if (int error = ReadableByOwnerOnly(ResolveDosPath(path), ownerOnly)) {
    why = "the key " + path + " cannot be read: " + ErrorText(error);
    return std::nullopt;
  }
  if (!ownerOnly) {
    why = "the key " + path + " can be read by others than its owner (chmod 600 it)";
    return std::nullopt;
  }
  std::optional<std::string> text = ReadFileStart(ResolveDosPath(path), 2 * SecretKeyBytes + 2);
  std::optional<std::string> secret;
  if (text && text->size() == 2 * SecretKeyBytes + 1 && text->back() == '\n')
    secret = BytesOfHex(text->substr(0, 2 * SecretKeyBytes));
  if (!secret) why = "the key " + path + " is not a league key";
  return secret;
}

// The set-up read, or nothing with the fault told and code set to its exit code.
std::optional<SetUp> ReadSetUp(int& code) {
  SetUp setUp;
  code = LeagueSetUpFault;
  if (!StartSigning()) {
    Say("the signing library cannot start");
    code = LeagueFileFault;
    return std::nullopt;
  }
  setUp.Settings = LoadLeagueSettings();
  const LeagueSettings& settings = setUp.Settings;
  auto fault = [](const std::string& why) -> std::optional<SetUp> {
    Say("set-up fault: " + why);
    return std::nullopt;
  };
  if (!settings.Configured)
    return fault(std::string(SettingsFileName) + " has no [league] section");
  if (!settings.Problem.empty())
    return fault(std::string(SettingsFileName) + ": " + settings.Problem);
  std::optional<std::string> rosterText =
      ReadFileStart(ResolveDosPath(settings.Roster), MostRosterBytes);
  if (!rosterText)
    return fault("the roster " + settings.Roster + " cannot be read: " + ErrorText(errno));
  std::string why;
  std::optional<Roster> roster = ReadRoster(*rosterText, why);
  if (!roster) return fault("the roster " + settings.Roster + " is out of form, " + why);
  setUp.TheRoster = *roster;
  if (roster->League != settings.League)
    return fault("the roster is league " + std::to_string(roster->League) + ", this board's " +
                 std::to_string(settings.League));
  setUp.Own = FindRosterBoard(setUp.TheRoster, settings.Board);
  if (!setUp.Own) return fault("board " + std::to_string(settings.Board) + " is not on the roster");
  std::optional<std::string> secret = ReadSecretKey(settings.SecretKey, why);
  if (!secret) return fault(why);
  setUp.Secret = *secret;
  if (PublicKeyOf(setUp.Secret) != setUp.Own->PublicKey)
    return fault("the key " + settings.SecretKey + " is not the one the roster gives board " +
                 std::to_string(settings.Board));
  return setUp;
}

// Whether a file can be made in the folder, tried with a file of its own.
int FolderWritable(const std::string& folder) {
  std::string probe = folder + "/.tolvleague-probe";
  NewFile made = MakeNewFile(probe, "", true);
  if (made.MakeError != 0) return made.MakeError;
  RemoveFile(probe);
  return 0;
}

std::string PlainScore(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return digits.empty() || digits.size() > 10 ? "0" : digits;
}

// The board's month as its standings hold it: the month of the newest game stored, or the
// clock's when no game is.
LeagueMonth BoardMonth(const std::vector<PlayerRecord>& players) {
  int newest = -1;
  for (const PlayerRecord& record : players) {
    const std::string& date = record.LastPlayed;  // mm-dd-yyyy
    if (date.size() != 10) continue;
    int month = std::atoi(date.substr(0, 2).c_str());
    int year = std::atoi(date.substr(6, 4).c_str());
    if (month >= 1 && month <= 12 && year >= 1980) newest = std::max(newest, year * 12 + month - 1);
  }
  if (newest >= 0) return MonthOfKey(newest);
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return local ? LeagueMonth{local->tm_year + 1900, local->tm_mon + 1} : LeagueMonth{1980, 1};
}

LeaguePacket OwnPacket(const SetUp& setUp, std::uint64_t sequence) {
  LeaguePacket packet;
  packet.League = setUp.Settings.League;
  packet.Board = setUp.Settings.Board;
  packet.Sequence = sequence;
  std::vector<PlayerRecord> players =
      ReadPlayerRecords(ReadFileStart(PlayerFileName, MostPlayerFileBytes).value_or(""));
  packet.Month = BoardMonth(players);
  for (const PlayerRecord& record : players) {
    LeaguePlayer player;
    player.Name = record.Name.substr(0, MostNameBytes);
    player.Score = std::max<std::int64_t>(0, ScoreOf(record));
    player.DaysPlayed = static_cast<int>(std::count(record.Days.begin(), record.Days.end(), 'X'));
    packet.Players.push_back(player);
  }
  std::string champion = ReadFileStart(ChampionFileName, 256).value_or("");
  std::size_t end = champion.find('\n');
  if (end != std::string::npos) {
    std::string name = champion.substr(0, end);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    std::string rest = champion.substr(end + 1);
    packet.Champion.Name = name.substr(0, MostNameBytes);
    packet.Champion.Score = std::atoll(PlainScore(rest.substr(0, rest.find('\n'))).c_str());
  }
  return packet;
}

struct Received {
  std::string Path;
  LeaguePacket Packet;
};

// Checks one received packet; nothing, with why set, when it is refused.
std::optional<LeaguePacket> CheckedPacket(const SetUp& setUp, const std::string& text,
                                          std::string& why) {
  std::optional<SignedPacket> signedPacket = SplitSignedPacket(text, why);
  if (!signedPacket) return std::nullopt;
  std::optional<LeaguePacket> packet = ReadPacketBody(signedPacket->Body, why);
  if (!packet) return std::nullopt;
  if (packet->League != setUp.Settings.League) {
    why = "for league " + std::to_string(packet->League) + ", not " +
          std::to_string(setUp.Settings.League);
    return std::nullopt;
  }
  const RosterBoard* board = FindRosterBoard(setUp.TheRoster, packet->Board);
  if (!board) {
    why = "from board " + std::to_string(packet->Board) + ", which is not on the roster";
    return std::nullopt;
  }
  if (!SignatureHolds(signedPacket->Body, signedPacket->Signature, board->PublicKey)) {
    why = "a bad signature for board " + std::to_string(packet->Board);
    return std::nullopt;
  }
  return packet;
}

// Why a roster in form cannot be this board's next one; empty when it can. It is of this league,
// newer than the one held, and holds this board with its key, so that the board goes on
// exchanging under it.
std::string RosterFault(const SetUp& setUp, const Roster& roster) {
  const LeagueSettings& settings = setUp.Settings;
  if (roster.League != settings.League)
    return "a roster for league " + std::to_string(roster.League) + ", not " +
           std::to_string(settings.League);
  if (roster.Version <= setUp.TheRoster.Version)
    return "roster version " + std::to_string(roster.Version) + " where version " +
           std::to_string(setUp.TheRoster.Version) + " is held";
  const RosterBoard* own = FindRosterBoard(roster, settings.Board);
  if (!own || own->PublicKey != setUp.Own->PublicKey)
    return "a roster without board " + std::to_string(settings.Board) + " and its key";
  return "";
}

struct ReceivedRoster {
  std::string Path;
  std::string Text;  // the roster's text, as the board keeps it
  Roster TheRoster;
};

// Checks a received roster broadcast's signature and form; nothing, with why set, when it is
// refused. Its version is weighed against the roster held once every broadcast is read.
std::optional<ReceivedRoster> CheckedRoster(const SetUp& setUp, const std::string& path,
                                            const std::string& text, std::string& why) {
  const std::string& coordinator = setUp.Settings.CoordinatorKey;
  if (coordinator.empty()) {
    why = "a roster, and no coordinator key is set";
    return std::nullopt;
  }
  std::optional<SignedPacket> signedRoster = SplitSignedText(text, MostBroadcastBytes, why);
  if (!signedRoster) return std::nullopt;
  if (!SignatureHolds(signedRoster->Body, signedRoster->Signature, coordinator)) {
    why = "a roster with a bad signature for the coordinator";
    return std::nullopt;
  }
  std::optional<std::string> rosterText = RosterTextOfBroadcast(signedRoster->Body, why);
  if (!rosterText) return std::nullopt;
  std::optional<Roster> roster = ReadRoster(*rosterText, why);
  if (!roster) {
    why = "a roster out of form, " + why;
    return std::nullopt;
  }
  return ReceivedRoster{path, *rosterText, *roster};
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The files waiting in a spool in the order they were made: this board's packets differ only in
// their numbers, so a shorter name is an earlier one ("lg1s9.tvl" before "lg1s10.tvl"), and a
// board that received a later packet first would refuse the earlier one as a replay.
std::vector<std::string> InSendingOrder(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// Writes the packet to every other board's spool and hands the spooled packets to the mailer.
// A node the mailer is busy with keeps its packets spooled for the next run.
int PostPackets(const SetUp& setUp, const std::string& name, const std::string& text) {
  const LeagueSettings& settings = setUp.Settings;
  for (const RosterBoard& board : setUp.TheRoster.Boards) {
    if (board.Number == settings.Board) continue;
    std::string address = FtnAddressText(board.Address);
    std::string spool = FileBoxOf(ResolveDosPath(settings.Spool), board.Address);
    std::string pending = spool + "/pending";
    if (int error = MakeFolders(pending)) return error;
    if (int error = ReplaceFile(pending + "/" + name, text)) return error;
    for (const std::string& waiting : InSendingOrder(FilesIn(pending))) {
      if (waiting.find('.') == 0) continue;
      std::string from = pending + "/" + waiting;
      if (!settings.Outbound.empty()) {
        std::string sent = spool + "/sent";
        if (int error = MakeFolders(sent)) return error;
        std::error_code failure;
        std::string to = std::filesystem::absolute(sent + "/" + waiting, failure).string();
        OutboundPaths paths = OutboundPathsOf(ResolveDosPath(settings.Outbound),
                                              setUp.Own->Address.Zone, board.Address);
        // The flow file names the packet only once it is where the mailer will find it.
        if (int error = MoveFile(from, to)) return error;
        bool busy = false;
        int error = AttachToFlow(paths, to, busy);
        if (busy) {
          MoveFile(to, from);
          Log(settings, "deferred " + waiting + " for " + address + ": the mailer is busy with it");
          break;
        }
        if (error) return error;
      } else {
        std::string box = FileBoxOf(ResolveDosPath(settings.FileBox), board.Address);
        if (int error = MakeFolders(box)) return error;
        std::string to = box + "/" + waiting;
        if (int error = MoveFile(from, to)) return error;
      }
    }
  }
  return 0;
}

void WriteLeagueFiles(const LeagueSettings& settings, const LeagueTable& table, int& error) {
  auto write = [&](const std::string& path, const std::string& content) {
    if (error == 0) error = ReplaceFile(ResolveDosPath(path), content);
  };
  write(settings.Table, LeagueTableText(table));
  write(settings.Ansi, LeagueAnsiBulletin(table, settings.League));
  write(settings.Ascii, LeaguePlainBulletin(table, settings.League));
  write(settings.Html, LeagueHtmlPage(table, settings.League, Now()));
}

// The league table of the settings into table, which stays empty when there is none yet: 0, or
// the exit code of its fault, told.
int ReadTableFile(const LeagueSettings& settings, LeagueTable& table) {
  std::optional<std::string> text = ReadFileStart(ResolveDosPath(settings.Table), MostTableBytes);
  if (!text) {
    if (errno == ENOENT) return 0;
    Say("file fault: " + settings.Table + ": " + ErrorText(errno));
    return LeagueFileFault;
  }
  std::string why;
  std::optional<LeagueTable> read = ReadLeagueTable(*text, why);
  if (!read) {
    Say("set-up fault: the league table " + settings.Table + " is out of form, " + why);
    return LeagueSetUpFault;
  }
  table = *read;
  return 0;
}

// Takes the newest of the roster broadcasts that holds up in place of the roster held: the
// roster file is rewritten crash-safe before the broadcast leaves the inbound, and the packets
// of this run are checked against it. The others are refused into refused. 0, or the exit code
// of a file fault, told.
int TakeNewestRoster(SetUp& setUp, std::vector<ReceivedRoster> rosters,
                     std::vector<std::string>& refused) {
  const LeagueSettings& settings = setUp.Settings;
  std::stable_sort(rosters.begin(), rosters.end(),
                   [](const ReceivedRoster& a, const ReceivedRoster& b) {
                     return a.TheRoster.Version < b.TheRoster.Version;
                   });
  // Each is weighed against the roster held so far, so that of two broadcasts of one version
  // the second is refused as the replay it is.
  SetUp held = setUp;
  const ReceivedRoster* newest = nullptr;
  std::vector<std::string> taken;
  for (const ReceivedRoster& roster : rosters) {
    if (std::string why = RosterFault(held, roster.TheRoster); !why.empty()) {
      Log(settings, "refused " + FileNameOf(roster.Path) + ": " + why);
      refused.push_back(roster.Path);
      continue;
    }
    held.TheRoster = roster.TheRoster;
    held.Own = FindRosterBoard(held.TheRoster, settings.Board);
    newest = &roster;
    taken.push_back(roster.Path);
  }
  if (!newest) return 0;
  if (int error = ReplaceFile(ResolveDosPath(settings.Roster), newest->Text)) {
    Say("file fault: " + settings.Roster + ": " + ErrorText(error));
    return LeagueFileFault;
  }
  Log(settings, "took roster version " + std::to_string(newest->TheRoster.Version) + " from " +
                    FileNameOf(newest->Path) + ": " +
                    std::to_string(newest->TheRoster.Boards.size()) + " boards");
  setUp.TheRoster = held.TheRoster;
  setUp.Own = FindRosterBoard(setUp.TheRoster, settings.Board);
  for (const std::string& path : taken) RemoveFile(path);
  return 0;
}

// The exchange's body under the shared files' lock: the exit code.
int ExchangeUnderLock(SetUp& setUp) {
  const LeagueSettings& settings = setUp.Settings;
  LeagueTable table;
  if (int code = ReadTableFile(settings, table)) return code;

  // Roster broadcasts first, so that a board the new roster brings in counts from this run on.
  std::vector<std::string> refused;
  std::vector<ReceivedRoster> rosters;
  std::vector<std::pair<std::string, std::string>> packetTexts;
  std::vector<std::string> inbound;
  for (const std::string& folder : settings.Inbound) inbound.push_back(ResolveDosPath(folder));
  for (const std::string& path : InboundPackets(inbound)) {
    std::string why;
    std::optional<std::string> text = ReadFileStart(path, MostBroadcastBytes + 1);
    if (!text) {
      Log(settings, "refused " + FileNameOf(path) + ": cannot be read: " + ErrorText(errno));
      refused.push_back(path);
    } else if (!IsRosterBroadcast(*text)) {
      packetTexts.emplace_back(path, std::move(*text));
    } else if (std::optional<ReceivedRoster> roster = CheckedRoster(setUp, path, *text, why)) {
      rosters.push_back(std::move(*roster));
    } else {
      Log(settings, "refused " + FileNameOf(path) + ": " + why);
      refused.push_back(path);
    }
  }
  if (int code = TakeNewestRoster(setUp, std::move(rosters), refused)) return code;
  for (const RosterBoard& board : setUp.TheRoster.Boards)
    table.BoardNames[board.Number] = board.Name;

  // This board's own packet goes into its table as any other board's would.
  table.OwnSequence = std::max(table.OwnSequence, table.Applied[settings.Board]) + 1;
  LeaguePacket own = OwnPacket(setUp, table.OwnSequence);
  std::string body = PacketBody(own);
  std::string ownText = SignedPacketText(body, SignBody(body, setUp.Secret));
  ApplyPacket(table, own);

  int code = LeagueDone;
  std::vector<Received> received;
  for (const auto& [path, text] : packetTexts) {
    std::string why;
    if (std::optional<LeaguePacket> packet = CheckedPacket(setUp, text, why)) {
      received.push_back({path, *packet});
    } else {
      Log(settings, "refused " + FileNameOf(path) + ": " + why);
      refused.push_back(path);
    }
  }
  std::sort(received.begin(), received.end(), [](const Received& a, const Received& b) {
    if (a.Packet.Board != b.Packet.Board) return a.Packet.Board < b.Packet.Board;
    return a.Packet.Sequence < b.Packet.Sequence;
  });
  std::vector<std::string> applied;
  std::vector<std::string> superseded;
  for (const Received& packet : received) {
    std::uint64_t last = table.Applied[packet.Packet.Board];
    switch (ApplyPacket(table, packet.Packet)) {
      case ApplyOutcome::Applied:
        applied.push_back(packet.Path);
        break;
      case ApplyOutcome::Replayed:
        // A board's packet holds its whole month, so one older than the packet applied says
        // nothing new: mailers deliver a file box in no set order, and a replay changes nothing.
        // It is logged and removed, and is no fault for the scheduler to hear of.
        Log(settings, "refused " + FileNameOf(packet.Path) + ": a replay, sequence " +
                          std::to_string(packet.Packet.Sequence) + " of board " +
                          std::to_string(packet.Packet.Board) + " where " + std::to_string(last) +
                          " is applied");
        superseded.push_back(packet.Path);
        break;
      case ApplyOutcome::Stale:
        Log(settings, "refused " + FileNameOf(packet.Path) + ": of " +
                          MonthText(packet.Packet.Month) + ", a month the league has closed");
        refused.push_back(packet.Path);
        break;
    }
  }
  // Applied packets whose table was not written stay in the inbound for the next run.
  int error = 0;
  WriteLeagueFiles(settings, table, error);
  if (error) {
    Say("file fault: " + ErrorText(error));
    return LeagueFileFault;
  }
  for (const std::string& path : applied) RemoveFile(path);
  for (const std::string& path : superseded) RemoveFile(path);
  for (const std::string& path : refused) {
    MoveFile(path, path + ".bad");
    code = LeagueRefusedPacket;
  }
  std::string name =
      "lg" + std::to_string(settings.Board) + "s" + std::to_string(table.OwnSequence) + ".tvl";
  if (int postError = PostPackets(setUp, name, ownText)) {
    Say("file fault: posting " + name + ": " + ErrorText(postError));
    return LeagueFileFault;
  }
  Say("exchanged: sent " + name + ", applied " + std::to_string(applied.size()) + ", refused " +
      std::to_string(refused.size()));
  return code;
}

}  // namespace

int MakeLeagueKey(const std::string& path) {
  if (!StartSigning()) {
    Say("the signing library cannot start");
    return LeagueFileFault;
  }
  KeyPair pair = MakeKeyPair();
  std::string resolved = ResolveDosPath(path);
  NewFile made = MakeNewFile(resolved, HexOf(pair.Secret) + "\n", true);
  if (made.MakeError != 0) {
    Say("the key " + path + " cannot be made: " + ErrorText(made.MakeError) +
        (made.MakeError == EEXIST ? " (a key is never written over)" : ""));
    return LeagueSetUpFault;
  }
  if (made.WriteError != 0) {
    Say("the key " + path + " cannot be written: " + ErrorText(made.WriteError));
    return LeagueFileFault;
  }
  Say("secret key written to " + path + " (mode 0600); keep it, and give nobody a copy");
  Say("public key for the roster: " + HexOf(pair.Public));
  return LeagueDone;
}

int CheckLeague() {
  int code = LeagueDone;
  std::optional<SetUp> setUp = ReadSetUp(code);
  if (!setUp) return code;
  const LeagueSettings& settings = setUp->Settings;
  Say("league " + std::to_string(settings.League) + ", board " + std::to_string(settings.Board) +
      " (" + setUp->Own->Name + ") at " + FtnAddressText(setUp->Own->Address));
  std::string version =
      setUp->TheRoster.Version == 0 ? "" : ", version " + std::to_string(setUp->TheRoster.Version);
  Say("roster: " + std::to_string(setUp->TheRoster.Boards.size()) + " boards" + version);
  // The key that a roster broadcast must be signed with, for the sysop to compare with the
  // coordinator's word.
  if (!settings.CoordinatorKey.empty()) Say("coordinator key: " + HexOf(settings.CoordinatorKey));
  Say("key: " + settings.SecretKey + " matches the roster");
  code = LeagueDone;
  auto folder = [&](const std::string& what, const std::string& path, bool make) {
    std::string resolved = ResolveDosPath(path);
    if (make) MakeFolders(resolved);
    std::error_code failure;
    if (!std::filesystem::is_directory(resolved, failure)) {
      Say("set-up fault: " + what + " " + path + " is not a folder");
      code = LeagueSetUpFault;
    } else if (int error = FolderWritable(resolved)) {
      Say("set-up fault: " + what + " " + path + " cannot be written: " + ErrorText(error));
      code = LeagueSetUpFault;
    } else {
      Say(what + ": " + path + " found and writable");
    }
  };
  if (!settings.Outbound.empty()) folder("the mailer's outbound", settings.Outbound, false);
  if (!settings.FileBox.empty()) folder("the file boxes", settings.FileBox, false);
  for (const std::string& inbound : settings.Inbound) folder("inbound", inbound, false);
  folder("spool", settings.Spool, true);
  LeagueTable table;
  if (int tableCode = ReadTableFile(settings, table)) code = tableCode;
  Say(code == LeagueDone ? "ready for the exchange" : "not ready for the exchange");
  return code;
}

int SignRoster(const std::string& keyPath) {
  int code = LeagueDone;
  std::optional<SetUp> setUp = ReadSetUp(code);
  if (!setUp) return code;
  const LeagueSettings& settings = setUp->Settings;
  auto fault = [](const std::string& why) {
    Say("set-up fault: " + why);
    return LeagueSetUpFault;
  };
  if (settings.CoordinatorKey.empty()) return fault("the [league] section sets no coordinator key");
  std::string why;
  std::optional<std::string> secret = ReadSecretKey(keyPath, why);
  if (!secret) return fault(why);
  if (PublicKeyOf(*secret) != settings.CoordinatorKey)
    return fault("the key " + keyPath + " is not the coordinator's");
  const Roster& roster = setUp->TheRoster;
  if (roster.Version == 0) return fault("the roster " + settings.Roster + " has no version line");
  // The roster as this board reads it, which the set-up has just found in form.
  std::optional<std::string> text = ReadFileStart(ResolveDosPath(settings.Roster), MostRosterBytes);
  if (!text) {
    Say("file fault: " + settings.Roster + ": " + ErrorText(errno));
    return LeagueFileFault;
  }
  std::string body = RosterBroadcastBody(*text);
  std::string signedText = SignedPacketText(body, SignBody(body, *secret));
  std::string name =
      "lr" + std::to_string(roster.League) + "v" + std::to_string(roster.Version) + ".tvl";
  int postError = 0;
  int error =
      WithFileLock(LockFileName, true, [&] { postError = PostPackets(*setUp, name, signedText); });
  if (error || postError) {
    Say("file fault: posting " + name + ": " + ErrorText(error ? error : postError));
    return LeagueFileFault;
  }
  Say("signed roster version " + std::to_string(roster.Version) + " of league " +
      std::to_string(roster.League) + " (" + std::to_string(roster.Boards.size()) +
      " boards) and sent " + name + " to every other board");
  return LeagueDone;
}

int RunLeagueExchange() {
  int code = LeagueDone;
  std::optional<SetUp> setUp = ReadSetUp(code);
  if (!setUp) return code;
  int error = WithFileLock(LockFileName, true, [&] { code = ExchangeUnderLock(*setUp); });
  if (error) {
    Say("file fault: " + std::string(LockFileName) + ": " + ErrorText(error));
    return LeagueFileFault;
  }
  return code;
}
