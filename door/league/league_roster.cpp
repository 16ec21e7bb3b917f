// The roster's reader. The roster comes from the coordinator by mail or by hand, so it is read
// as strictly as a packet: every board line whole, numbers and keys in their form, no board
// twice.
#include "door/league/league_roster.h"

#include <cstddef>

#include "door/league/league_packet.h"

namespace {

// The cap also bounds the duplicate check in ReadRoster, which searches all boards taken so far
// for each new one.
constexpr std::size_t MostRosterBoards = 1000;

// A number of decimal digits from least to most; most has at most nine digits.
std::optional<int> AddressPart(std::string_view text, int least, int most) {
  // The length is checked before the digits are added up, so the value cannot overflow an int.
  // With most at 32767 five digits may pass: "99999" is read and then refused by the range,
  // "100000" is refused here. Leading zeros within that length are taken, so "007" is 7.
  if (text.empty() || text.size() > std::to_string(most).size()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

// The next blank-separated word of text, which is moved past it and its blank.
std::string_view TakeWord(std::string_view& text) {
  // Without a blank the whole text is the word and nothing is left. Exactly one blank is skipped,
  // so two in a row make the next word empty, which the number, address and key readers then
  // refuse.
  std::size_t blank = text.find(' ');
  std::string_view word = text.substr(0, blank);
  text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
  return word;
}

}  // namespace

// Splits at the first colon, the first slash and the first dot after the slash: "1:2/3.4@net"
// gives zone 1, net 2, node 3 and point 4. The domain after "@" is dropped unread, and a missing
// point counts as 0.
std::optional<FtnAddress> ReadFtnAddress(std::string_view text) {
  std::size_t at = text.find('@');
  if (at != std::string_view::npos) text = text.substr(0, at);
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  std::size_t dot = text.find('.', slash);
  std::optional<int> zone = AddressPart(text.substr(0, colon), 1, 32767);
  std::optional<int> net = AddressPart(text.substr(colon + 1, slash - colon - 1), 0, 65535);
  // Without a dot the length wraps to a very large count, which substr cuts to the end of the
  // text, so the node is then all that follows the slash.
  std::optional<int> node = AddressPart(text.substr(slash + 1, dot - slash - 1), 0, 65535);
  std::optional<int> point =
      dot == std::string_view::npos ? 0 : AddressPart(text.substr(dot + 1), 0, 65535);
  if (!zone || !net || !node || !point) return std::nullopt;
  return FtnAddress{*zone, *net, *node, *point};
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.Zone) + ":" + std::to_string(address.Net) + "/" +
                     std::to_string(address.Node);
  // A point of 0 is not written, so "1:2/3.0" read and written again becomes "1:2/3".
  if (address.Point != 0) text += "." + std::to_string(address.Point);
  return text;
}

// Reads line by line and stops at the first fault, so a roster is taken whole or not at all. Lines
// may end in LF or CR LF, and the league, version and board lines may come in any order.
std::optional<Roster> ReadRoster(std::string_view text, std::string& why) {
  Roster roster;
  int lineNumber = 0;
  auto refuse = [&](const std::string& fault) -> std::optional<Roster> {
    why = "line " + std::to_string(lineNumber) + ": " + fault;
    return std::nullopt;
  };
  while (!text.empty()) {
    // Counted before comments and blank lines are skipped, so that the number in why matches the
    // line in an editor.
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    for (char c : line)
      if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) return refuse("a control character");
    std::string_view keyword = TakeWord(line);
    if (keyword == "league") {
      std::optional<int> league = AddressPart(line, 1, 32767);
      // Since 0 is not an accepted number, a League other than 0 means that the line was seen
      // before. The version line uses the same test.
      if (!league || roster.League != 0) return refuse("league is not one number from 1 to 32767");
      roster.League = *league;
      continue;
    }
    if (keyword == "version") {
      std::optional<int> version = AddressPart(line, 1, 999999999);
      if (!version || roster.Version != 0)
        return refuse("version is not one number from 1 to 999999999");
      roster.Version = static_cast<std::uint32_t>(*version);
      continue;
    }
    if (keyword != "board") return refuse("neither a league, a version nor a board line");
    RosterBoard board;
    // The three words must be taken in this order and in separate statements, because each
    // TakeWord moves line on. What is left afterwards is the name, which may itself hold blanks.
    std::optional<int> number = AddressPart(TakeWord(line), 1, 32767);
    std::optional<FtnAddress> address = ReadFtnAddress(TakeWord(line));
    std::optional<std::string> key = BytesOfHex(TakeWord(line));
    if (!number) return refuse("the board's number is not from 1 to 32767");
    if (!address) return refuse("the address is not zone:net/node or zone:net/node.point");
    if (!key || key->size() != PublicKeyBytes) return refuse("the key is not 64 hex digits");
    if (line.empty() || line.size() > MostBoardNameBytes)
      return refuse("the name is empty or longer than 40 bytes");
    if (FindRosterBoard(roster, *number))
      return refuse("board " + std::to_string(*number) + " twice");
    if (roster.Boards.size() == MostRosterBoards) return refuse("more than 1000 boards");
    board.Number = *number;
    board.Address = *address;
    board.PublicKey = *key;
    board.Name = std::string(line);
    roster.Boards.push_back(board);
  }
  // This fault belongs to no line, so why carries no line number. A missing version is accepted
  // and stays 0.
  if (roster.League == 0) {
    why = "no league line";
    return std::nullopt;
  }
  return roster;
}

// The pointer leads into roster.Boards and holds only while that vector is neither changed nor
// destroyed; it is null for an unknown number.
const RosterBoard* FindRosterBoard(const Roster& roster, int number) {
  for (const RosterBoard& board : roster.Boards)
    if (board.Number == number) return &board;
  return nullptr;
}

std::string RosterBroadcastBody(std::string_view rosterText) {
  std::string body = std::string(RosterBroadcastLine) + std::string(rosterText);
  // The body must end its last line, or the signature line that follows a signed body would run on
  // from the last board's name.
  if (!body.ends_with('\n')) body += '\n';
  return body;
}

// The compared line includes the version and its line feed, so a broadcast of another version does
// not match.
bool IsRosterBroadcast(std::string_view text) {
  return text.starts_with(RosterBroadcastLine);
}

std::optional<std::string> RosterTextOfBroadcast(std::string_view body, std::string& why) {
  if (!IsRosterBroadcast(body)) {
    why = "not a roster broadcast of version 1";
    return std::nullopt;
  }
  // A body with nothing after the first line gives an empty text, not a failure; ReadRoster then
  // refuses it for having no league line.
  return std::string(body.substr(RosterBroadcastLine.size()));
}
