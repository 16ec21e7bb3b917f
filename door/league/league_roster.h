// The league's roster, one file that the coordinator hands out: the league's number, its
// version, and, a line each, the boards with their number, FTN address, public key and name.
// The first roster goes round by hand; a later one the coordinator signs and sends every board
// as a roster broadcast, which a board takes only when its signature is the coordinator's and
// its version is higher than the one it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A FidoNet-technology address, zone:net/node.point (a point of 0 is the node itself).
struct FtnAddress {
  int Zone = 0;
  int Net = 0;
  int Node = 0;
  int Point = 0;
};
std::optional<FtnAddress> ReadFtnAddress(std::string_view text);
std::string FtnAddressText(const FtnAddress& address);

inline constexpr std::size_t MostBoardNameBytes = 40;
inline constexpr std::size_t PublicKeyBytes = 32;

struct RosterBoard {
  int Number = 0;
  FtnAddress Address;
  std::string PublicKey;  // the 32 bytes
  std::string Name;
};

// A roster file is never longer than this: a thousand boards fill about 150 KB.
inline constexpr std::size_t MostRosterBytes = 256 * 1024;

struct Roster {
  int League = 0;
  // 0 for a roster without a version line, as the first one handed out may be.
  std::uint32_t Version = 0;
  std::vector<RosterBoard> Boards;
};

// The roster's text: "#" lines and blank lines are comments, then "league N", at most one
// "version N" (from 1 to 999999999) and "board NUMBER ADDRESS KEY NAME" lines, the key in hex
// and the name the rest of the line. Nothing, with why set to the line and its fault, for a
// roster out of form.
std::optional<Roster> ReadRoster(std::string_view text, std::string& why);
const RosterBoard* FindRosterBoard(const Roster& roster, int number);

// A roster broadcast is a signed file (league_packet.h) whose body is this line and the
// roster's text; the text is what the board keeps as its roster.
inline constexpr std::string_view RosterBroadcastLine = "tolvex-league-roster 1\n";
std::string RosterBroadcastBody(std::string_view rosterText);
// Whether a received file is a roster broadcast rather than a packet, by its first line.
bool IsRosterBroadcast(std::string_view text);
// The roster's text in a broadcast's body; nothing, with why set, when it has none.
std::optional<std::string> RosterTextOfBroadcast(std::string_view body, std::string& why);
